// SPDX-License-Identifier: GPL-3.0-or-later
// What a control says when it takes files dropped onto it for itself, not for the window.
#pragma once

#include <string>

class QWidget;

namespace mutatesto {

// Mixed into a control that takes a dropped file itself. TForm asks the nearest such
// control at or above the widget under a drag of addresses; the drag keeps the window's
// rules (a copy only, one local file, a beep otherwise) but its file goes here.
class FileDropTarget {
 public:
  // Whether a file dropped now onto `over` (this control or a widget inside it) is ours;
  // when false the window takes it as if this control were not there.
  [[nodiscard]] virtual bool TakesFileDrop(const QWidget* over) const = 0;
  // The dropped file's name, as bytes in the file system's encoding. Whatever it throws
  // ends in the default error box.
  virtual void DropFile(const std::string& path) = 0;

 protected:
  ~FileDropTarget() = default;
};

}  // namespace mutatesto
