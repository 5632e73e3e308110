// SPDX-License-Identifier: GPL-3.0-or-later
// A fixed-size top-level window that owns the window-level keys of its controls.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QDropEvent;

namespace mutatesto {

class TBitBtn;

// The base of the program's window. Its layout is given in design pixels (96 pixels per
// inch, window font with "0" 13 pixels high) and scaled to the window font on this screen.
//
// It handles, before the focused control sees them:
// - Tab and Shift+Tab: the next or previous enabled tab stop, wrapping at both ends; from
//   the window itself, the first or the last one.
// - Enter and Esc without modifiers, unless the focused control takes them (KeyRoles):
//   Enter presses the active button, Esc the cancel button, each only when enabled.
// - Access keys (the letter after "&" in a button caption): with Alt wherever the focus is,
//   alone while the focused control takes no typed text. The focus stays where it is.
// When a handler disables the focused control, the window itself gets the focus.
//
// A drag of addresses (files from a file manager) is the window's, wherever it is over the
// window and also over a control that takes drops or is disabled, once OnDropFile is set:
// it is taken as a copy, never as a move; a drop of one local file hands its name to
// OnDropFile, a drop of several, or of an address that is not a local file, beeps. Other
// drags, such as text, are left to the controls. A control that is a FileDropTarget and
// takes the drop gets the file instead of OnDropFile, with the same rules.
class TForm : public QWidget {
  Q_OBJECT
 public:
  explicit TForm(QWidget* parent = nullptr);
  ~TForm() override;

  // Design pixels to pixels on this screen.
  [[nodiscard]] int Scaled(int design_pixels) const;
  // Fixes the size of the client area.
  void SetClientSize(int width, int height);
  void Place(QWidget* control, int left, int top, int width, int height);
  // Lays the control along the bottom edge over the whole width.
  void DockBottom(QWidget* control, int height);
  // The controls that Tab visits, in this order.
  void SetTabOrder(const std::vector<QWidget*>& controls);

  // The button of kind bkOK and the one of kind bkCancel, if any.
  [[nodiscard]] TBitBtn* DefaultButton() const;
  [[nodiscard]] TBitBtn* CancelButton() const;
  // The button that has the focus, or the default button while no button has it.
  [[nodiscard]] TBitBtn* ActiveButton() const;

  // The dropped file's name, as bytes in the file system's encoding. Whatever it throws ends
  // in the default error box.
  std::function<void(const std::string& path)> OnDropFile;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void showEvent(QShowEvent* event) override;

 private:
  [[nodiscard]] std::vector<TBitBtn*> Buttons() const;
  [[nodiscard]] TBitBtn* ButtonForAccessKey(int key) const;
  // Handles a key that reached the focused control (or the window); true when used up.
  bool HandleKey(const QKeyEvent& event);
  // Takes a drag of addresses that reached `widget`, one of the window's; true when used up.
  bool HandleFileDrag(QWidget& widget, QDropEvent& event);
  void MoveFocus(bool forward);
  void Press(TBitBtn* button);
  // The active button is drawn with the heavier outline of a default button.
  void ShowActiveButton();

  int text_height_;
  std::vector<QPointer<QWidget>> tab_order_;
  QMetaObject::Connection focus_changes_;
};

}  // namespace mutatesto
