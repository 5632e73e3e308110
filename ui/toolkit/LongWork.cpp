// SPDX-License-Identifier: GPL-3.0-or-later
#include "LongWork.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <exception>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace mutatesto {

namespace {

constexpr int kPollMilliseconds = 50;
constexpr int kBreathMilliseconds = 40;

int indicator_delay = 1000;
LongWork* running = nullptr;  // touched on the window's thread only

}  // namespace

// Holds back what the user does while work runs: input to any of the program's widgets
// and the window's close requests (title bar, Alt+F4), and gives them back, in order,
// once the work is over, as if the window's thread had been busy all along. (Input from
// the window system already waits in the event loop; this holds input that reaches the
// widgets by other ways too.)
class LongWork::HeldEvents final : public QObject {
 public:
  explicit HeldEvents(QWidget& window) : window_(window) { qApp->installEventFilter(this); }
  ~HeldEvents() override {
    qApp->removeEventFilter(this);
    for (auto& [receiver, event] : held_) {
      if (receiver) QCoreApplication::postEvent(receiver, event.release());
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
    if (!IsHeld(event->type())) return false;
    held_.emplace_back(receiver, std::unique_ptr<QEvent>(event->clone()));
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

  QWidget& window_;
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
  bool close_requested_ = false;
};

LongWork::LongWork(QWidget& window, ProgressIndicator& indicator)
    : window_(window),
      indicator_(indicator),
      poll_(new QTimer),
      held_events_(std::make_unique<HeldEvents>(window)) {
  clock_.start();
  QObject::connect(poll_, &QTimer::timeout, poll_, [this] {
    if (!indicator_due_ && clock_.elapsed() < indicator_delay) return;
    indicator_due_ = true;
    ShowLatestStep();
  });
  poll_->start(kPollMilliseconds);
  running = this;
}

LongWork::~LongWork() {
  running = nullptr;
  delete poll_;
  indicator_.hide();
}

void LongWork::Run(const std::function<void()>& piece) {
  std::exception_ptr failure;
  QEventLoop loop;
  std::thread worker([&] {
    try {
      piece();
    } catch (...) {
      failure = std::current_exception();
    }
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

void LongWork::Report(const QString& step, int done, int total) {
  {
    const std::lock_guard<std::mutex> hold(step_lock_);
    step_ = step;
    done_ = done;
    total_ = total;
  }
  step_changed_ = true;
}

void LongWork::ShowLatestStep() {
  if (step_changed_.exchange(false)) {
    const std::lock_guard<std::mutex> hold(step_lock_);
    indicator_.ShowStep(step_, done_, total_);
  }
  if (!indicator_.isVisible()) {
    indicator_.raise();
    indicator_.show();
  }
}

void LongWork::Breathe() {
  static QElapsedTimer since_last;
  if (running == nullptr) return;
  if (since_last.isValid() && since_last.elapsed() < kBreathMilliseconds) return;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  since_last.start();
}

void LongWork::SetIndicatorDelay(int milliseconds) { indicator_delay = milliseconds; }

}  // namespace mutatesto
