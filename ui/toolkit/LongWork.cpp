// SPDX-License-Identifier: GPL-3.0-or-later
#include "LongWork.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QMimeData>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <QWidget>
#include <exception>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace mutatesto {

namespace {

constexpr int kBreathMilliseconds = 40;

int indicator_delay = 1000;
// The LongWork objects alive; only the window's thread makes them.
int living = 0;

// A drop taken while work ran: what it carried and where it fell, on the widget that took it.
struct HeldDrop {
  QPoint position;
  Qt::DropActions actions;
  Qt::MouseButtons buttons;
  Qt::KeyboardModifiers modifiers;
  std::shared_ptr<QMimeData> data;
};

// The drag is long over when the work ends, and Qt hands a drop only to the widget that
// took the drag's entry: so the drop is made again from its start, entry, move and drop.
void DropAgain(QWidget& target, const HeldDrop& drop) {
  QDragEnterEvent enter(drop.position, drop.actions, drop.data.get(), drop.buttons, drop.modifiers);
  QCoreApplication::sendEvent(&target, &enter);
  if (!enter.isAccepted()) return;
  QDragMoveEvent move(drop.position, drop.actions, drop.data.get(), drop.buttons, drop.modifiers);
  QCoreApplication::sendEvent(&target, &move);
  if (!move.isAccepted()) {
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&target, &leave);
    return;
  }
  QDropEvent dropped(drop.position, drop.actions, drop.data.get(), drop.buttons, drop.modifiers);
  QCoreApplication::sendEvent(&target, &dropped);
}

}  // namespace

// Holds back what the user does while work runs: input to any of the program's widgets,
// drops on them and the window's close requests (title bar, Alt+F4), and gives them back,
// in order, once the work is over, as if the window's thread had been busy all along.
// (Input from the window system already waits in the event loop; this holds input that
// reaches the widgets by other ways too. Drops do not wait there: a dropped file would
// start a second open inside the first.)
class LongWork::HeldEvents final : public QObject {
 public:
  explicit HeldEvents(QWidget& window) : window_(window) { qApp->installEventFilter(this); }
  ~HeldEvents() override {
    qApp->removeEventFilter(this);
    for (Held& held : held_) {
      if (!held.receiver) continue;
      if (held.drop) {
        QMetaObject::invokeMethod(
            held.receiver.data(),
            [target = held.receiver, drop = std::move(held.drop)] {
              if (auto* widget = qobject_cast<QWidget*>(target)) DropAgain(*widget, *drop);
            },
            Qt::QueuedConnection);
      } else {
        QCoreApplication::postEvent(held.receiver, held.event.release());
      }
    }
    if (close_requested_) {
      QMetaObject::invokeMethod(&window_, &QWidget::close, Qt::QueuedConnection);
    }
  }
  HeldEvents(const HeldEvents&) = delete;
  HeldEvents& operator=(const HeldEvents&) = delete;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() == QEvent::Close && receiver == &window_) {
      event->ignore();
      close_requested_ = true;
      return true;
    }
    // On the widget, not on its window: the window's own handling of the drop keeps its
    // drag state right.
    if (event->type() == QEvent::Drop && receiver->isWidgetType()) {
      HoldDrop(receiver, *static_cast<QDropEvent*>(event));
      return true;
    }
    if (!IsHeld(event->type())) return false;
    held_.push_back({receiver, std::unique_ptr<QEvent>(event->clone()), nullptr});
    return true;
  }

 private:
  static bool IsHeld(QEvent::Type type) {
    switch (type) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::InputMethod:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
        return true;
      default:
        return false;
    }
  }

  // Taken as a copy, so that the source keeps what it offered whatever becomes of the drop;
  // a drag that cannot be copied is refused.
  void HoldDrop(QObject* receiver, QDropEvent& event) {
    if (!(event.possibleActions() & Qt::CopyAction)) {
      event.ignore();
      return;
    }
    const QMimeData& offered = *event.mimeData();
    auto data = std::make_shared<QMimeData>();
    if (offered.hasUrls()) data->setUrls(offered.urls());
    if (offered.hasText()) data->setText(offered.text());
    held_.push_back({receiver, nullptr,
                     std::make_shared<HeldDrop>(HeldDrop{event.position().toPoint(),
                                                         event.possibleActions(), event.buttons(),
                                                         event.modifiers(), std::move(data)})});
    event.setDropAction(Qt::CopyAction);
    event.accept();
  }

  struct Held {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
    std::shared_ptr<HeldDrop> drop;  // instead of the event
  };

  QWidget& window_;
  std::vector<Held> held_;
  bool close_requested_ = false;
};

LongWork::LongWork(QWidget& window, ProgressIndicator& indicator)
    : indicator_(indicator), held_events_(std::make_unique<HeldEvents>(window)) {
  ++living;
  QTimer::singleShot(indicator_delay, this, &LongWork::ShowIndicator);
}

LongWork::~LongWork() {
  --living;
  indicator_.hide();
}

bool LongWork::Running() { return living > 0; }

void LongWork::Run(const std::function<void()>& piece) {
  QPromise<void> promise;
  QFutureWatcher<void> watcher;
  QEventLoop loop;
  QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
  // The watcher tells of the end through the event loop, so it cannot come before exec().
  watcher.setFuture(promise.future());
  // A thread that cannot be made throws here, and the caller shows why.
  std::thread worker([&promise, &piece] {
    promise.start();
    try {
      piece();
    } catch (...) {
      promise.setException(std::current_exception());
    }
    promise.finish();
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  watcher.future().waitForFinished();  // throws what the piece threw
}

void LongWork::Report(const QString& step, int done, int total) {
  // On the window's thread at once; from the work's thread queued, ahead of the work's end,
  // so that every step is in when Run returns.
  QMetaObject::invokeMethod(this, [this, step, done, total] {
    step_ = step;
    done_ = done;
    total_ = total;
    has_step_ = true;
    if (indicator_due_) indicator_.ShowStep(step_, done_, total_);
  });
}

void LongWork::ShowIndicator() {
  indicator_due_ = true;
  if (has_step_) indicator_.ShowStep(step_, done_, total_);
  indicator_.raise();
  indicator_.show();
}

void LongWork::Breathe() {
  if (since_breath_.isValid() && since_breath_.elapsed() < kBreathMilliseconds) return;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  since_breath_.start();
}

void LongWork::SetIndicatorDelay(int milliseconds) { indicator_delay = milliseconds; }

}  // namespace mutatesto
