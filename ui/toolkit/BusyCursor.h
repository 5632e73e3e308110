// SPDX-License-Identifier: GPL-3.0-or-later
// The wait cursor shown while a long operation blocks the window.
#pragma once

#include <QApplication>
#include <QCursor>

namespace mutatesto {

// Shows the wait cursor for its lifetime, so a long load, pass or save on a large file
// does not look like a hang.
class BusyCursor final {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace mutatesto
