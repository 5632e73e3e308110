// SPDX-License-Identifier: GPL-3.0-or-later
// Which window-level keys a control keeps for itself.
#pragma once

#include <Qt>

namespace mutatesto {

// Enter on the main keyboard or on the keypad.
[[nodiscard]] constexpr bool IsEnterKey(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The Menu key and Shift+F10 (modifiers without the keypad's). Qt turns only the Menu key
// into a context-menu event, places that at the pointer wherever it is, and only when the
// key press was not taken: a control that opens a menu from the keyboard checks for these.
[[nodiscard]] constexpr bool IsMenuKey(int key, Qt::KeyboardModifiers modifiers) {
  return (key == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
         (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

// Implemented by controls that take some of the keys the window otherwise handles.
// The window asks the focused widget, or its nearest ancestor that implements this,
// before treating Enter, Esc or a plain letter as a button press. A control that does
// not implement it takes none of them.
class KeyRoles {
 public:
  virtual ~KeyRoles() = default;
  [[nodiscard]] virtual bool WantsReturn() const = 0;     // Enter without modifiers
  [[nodiscard]] virtual bool WantsEscape() const = 0;     // Esc without modifiers
  [[nodiscard]] virtual bool WantsTypedText() const = 0;  // letters typed as text, not access keys
};

}  // namespace mutatesto
