// SPDX-License-Identifier: GPL-3.0-or-later
#include "TForm.h"

#include <QApplication>
#include <QDropEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <algorithm>
#include <optional>

#include "Dialogs.h"
#include "ExceptionBoundary.h"
#include "FileDropTarget.h"
#include "KeyRoles.h"
#include "Scaling.h"
#include "TBitBtn.h"
#include "TFormAccessible.h"

namespace mutatesto {

namespace {

constexpr Qt::KeyboardModifiers kIgnoredModifiers = Qt::KeypadModifier | Qt::GroupSwitchModifier;

// What the focused control, or its nearest ancestor below the window that says, takes.
const KeyRoles* RolesOf(QWidget* focus, const QWidget* window) {
  for (QWidget* widget = focus; widget != nullptr && widget != window;
       widget = widget->parentWidget()) {
    if (const auto* roles = dynamic_cast<const KeyRoles*>(widget)) return roles;
  }
  return nullptr;
}

// The control that takes a file dropped at `point` of `widget` for itself, if any. The
// drag reaches the first widget under the point that takes drops, often the window itself,
// so the point tells which control it is over.
FileDropTarget* DropTargetAt(QWidget& widget, QPoint point, const QWidget* window) {
  QWidget* over = widget.childAt(point);
  if (over == nullptr) over = &widget;
  for (QWidget* control = over; control != nullptr && control != window;
       control = control->parentWidget()) {
    if (auto* target = dynamic_cast<FileDropTarget*>(control)) {
      return target->TakesFileDrop(over) ? target : nullptr;
    }
  }
  return nullptr;
}

bool CanTakeFocus(const QWidget* control, const QWidget* window) {
  return control->isEnabled() && control->isVisibleTo(window) &&
         (control->focusPolicy() & Qt::TabFocus) != 0;
}

bool IsDragEvent(QEvent::Type type) {
  return type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
}

// The name of a file on this machine, as bytes, or nothing for any other address. A name that
// is not UTF-8 comes percent-encoded byte by byte: decoding the bytes keeps it, where a
// QString would not.
std::optional<std::string> LocalFileName(const QUrl& address) {
  if (!address.isLocalFile()) return std::nullopt;
  const QString host = address.host();
  if (!host.isEmpty() && host != QLatin1String("localhost")) return std::nullopt;
  const QByteArray name =
      QByteArray::fromPercentEncoding(address.path(QUrl::FullyEncoded).toLatin1());
  if (name.isEmpty()) return std::nullopt;
  return name.toStdString();
}

}  // namespace

TForm::TForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  setFont(WindowFont(screen != nullptr ? screen->logicalDotsPerInchY() : kDesignDpi));
  text_height_ = QFontMetrics(font()).height();
  InstallFormAccessibility();
  // Without it a drag over a control that takes no drops, such as a button, finds no target.
  setAcceptDrops(true);
  qApp->installEventFilter(this);
  focus_changes_ = connect(qApp, &QApplication::focusChanged, this, &TForm::ShowActiveButton);
}

TForm::~TForm() {
  // QWidget's destructor moves the focus while it deletes the controls; by then this part of
  // the window is gone.
  disconnect(focus_changes_);
  qApp->removeEventFilter(this);
}

int TForm::Scaled(int design_pixels) const {
  if (text_height_ == kDesignTextHeight) return design_pixels;
  return MulDiv(design_pixels, text_height_, kDesignTextHeight);
}

void TForm::SetClientSize(int width, int height) { setFixedSize(Scaled(width), Scaled(height)); }

void TForm::Place(QWidget* control, int left, int top, int width, int height) {
  control->setGeometry(Scaled(left), Scaled(top), Scaled(width), Scaled(height));
}

void TForm::DockBottom(QWidget* control, int height) {
  const int pixels = Scaled(height);
  control->setGeometry(0, this->height() - pixels, this->width(), pixels);
}

void TForm::SetTabOrder(const std::vector<QWidget*>& controls) {
  tab_order_.assign(controls.begin(), controls.end());
  // Qt's own chain decides where the focus goes when the window is activated.
  for (std::size_t i = 1; i < controls.size(); ++i) {
    QWidget::setTabOrder(controls[i - 1], controls[i]);
  }
}

std::vector<TBitBtn*> TForm::Buttons() const {
  // Direct children only: a child window (a dialog being torn down) has none of ours.
  const QList<TBitBtn*> buttons = findChildren<TBitBtn*>(Qt::FindDirectChildrenOnly);
  return {buttons.begin(), buttons.end()};
}

TBitBtn* TForm::DefaultButton() const {
  for (TBitBtn* button : Buttons()) {
    if (button->Default()) return button;
  }
  return nullptr;
}

TBitBtn* TForm::CancelButton() const {
  for (TBitBtn* button : Buttons()) {
    if (button->Cancel()) return button;
  }
  return nullptr;
}

TBitBtn* TForm::ActiveButton() const {
  if (auto* focused = qobject_cast<TBitBtn*>(focusWidget())) return focused;
  return DefaultButton();
}

TBitBtn* TForm::ButtonForAccessKey(int key) const {
  if (key <= 0 || key > 0xFFFF) return nullptr;
  const QChar letter = QChar(key).toUpper();
  for (TBitBtn* button : Buttons()) {
    if (button->AccessKey() == letter) return button;
  }
  return nullptr;
}

bool TForm::eventFilter(QObject* watched, QEvent* event) {
  const bool drag = IsDragEvent(event->type());
  if (event->type() != QEvent::KeyPress && !drag) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != this) return false;
  // Before the control under the drag: the memo and the grid's editor would take an address
  // for text.
  if (drag) return HandleFileDrag(*widget, *static_cast<QDropEvent*>(event));
  // A key that the focused control left goes on to its parents; it is handled only once,
  // when it reaches the control that got it first.
  QWidget* first = focusWidget() != nullptr ? focusWidget() : this;
  if (widget != first) return false;
  return HandleKey(*static_cast<QKeyEvent*>(event));
}

bool TForm::HandleKey(const QKeyEvent& event) {
  const int key = event.key();
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~kIgnoredModifiers;
  const KeyRoles* roles = RolesOf(focusWidget(), this);

  if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) &&
      !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    MoveFocus(key == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
    return true;
  }
  if (IsEnterKey(key) || key == Qt::Key_Escape) {
    if (modifiers != Qt::NoModifier) return false;
    if (IsEnterKey(key)) {
      if (roles != nullptr && roles->WantsReturn()) return false;
      Press(ActiveButton());
    } else {
      if (roles != nullptr && roles->WantsEscape()) return false;
      Press(CancelButton());
    }
    return true;
  }

  const Qt::KeyboardModifiers chord = modifiers & ~Qt::ShiftModifier;
  const bool with_alt = chord == Qt::AltModifier;
  const bool alone = chord == Qt::NoModifier && !(roles != nullptr && roles->WantsTypedText());
  if (!with_alt && !alone) return false;
  TBitBtn* button = ButtonForAccessKey(key);
  if (button == nullptr || !button->isEnabled()) return false;
  Press(button);
  return true;
}

bool TForm::HandleFileDrag(QWidget& widget, QDropEvent& event) {
  if (!event.mimeData()->hasUrls()) return false;
  FileDropTarget* target = DropTargetAt(widget, event.position().toPoint(), this);
  if (target == nullptr && !OnDropFile) return false;
  // Never a move: after a move the file manager deletes the file.
  if (!(event.possibleActions() & Qt::CopyAction)) {
    event.ignore();
    return true;
  }
  if (event.type() != QEvent::Drop) {
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return true;
  }
  const QList<QUrl> addresses = event.mimeData()->urls();
  const std::optional<std::string> path =
      addresses.size() == 1 ? LocalFileName(addresses.front()) : std::nullopt;
  if (!path) {
    MessageBeep(0);
    event.ignore();
    return true;
  }
  event.setDropAction(Qt::CopyAction);
  event.accept();
  CallHandler([&] {
    if (target != nullptr) {
      target->DropFile(*path);
    } else {
      OnDropFile(*path);
    }
  });
  return true;
}

void TForm::MoveFocus(bool forward) {
  std::vector<QWidget*> stops;
  for (const QPointer<QWidget>& control : tab_order_) {
    if (control != nullptr && CanTakeFocus(control, this)) stops.push_back(control);
  }
  if (stops.empty()) return;
  if (!forward) std::reverse(stops.begin(), stops.end());

  QWidget* focus = focusWidget();
  auto current = std::find_if(stops.begin(), stops.end(), [focus](QWidget* control) {
    return focus != nullptr && (control == focus || control->isAncestorOf(focus));
  });
  auto next = current == stops.end() || current + 1 == stops.end() ? stops.begin() : current + 1;
  (*next)->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool TForm::focusNextPrevChild(bool next) {
  // Qt asks this when the focused control is being disabled; answering false leaves the
  // focus with the window itself instead of passing it on.
  QWidget* focus = focusWidget();
  if (focus != nullptr && !focus->isEnabled()) return false;
  MoveFocus(next);
  return true;
}

void TForm::Press(TBitBtn* button) {
  if (button != nullptr && button->isEnabled() && button->isVisibleTo(this)) button->Press();
}

void TForm::ShowActiveButton() {
  TBitBtn* active = ActiveButton();
  for (TBitBtn* button : Buttons()) button->setDefault(button == active);
}

void TForm::showEvent(QShowEvent* event) {
  ShowActiveButton();
  QWidget::showEvent(event);
}

}  // namespace mutatesto
