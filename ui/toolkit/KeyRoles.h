// Which window-level keys a control keeps for itself.
#pragma once

namespace mutatesto {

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
