// SPDX-License-Identifier: GPL-3.0-or-later
// Child processes for the document tests: locks held elsewhere, and code run apart.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "ChildProcess.h"

namespace mutatesto {

using test::CanBecomeNobody;
using test::ReportOnASmallFileSystem;

// Holds a flock lock (LOCK_SH or LOCK_EX) on a file from a child process, as another copy
// of the program would, until the object goes away.
class LockInOtherProcess final {
 public:
  LockInOtherProcess(const std::string& path, int operation);
  ~LockInOtherProcess();
  LockInOtherProcess(const LockInOtherProcess&) = delete;
  LockInOtherProcess& operator=(const LockInOtherProcess&) = delete;

  // Whether the child got its lock.
  [[nodiscard]] bool holds() const { return holds_; }

 private:
  pid_t child_ = -1;
  int release_ = -1;
  bool holds_ = false;
};

// Whether another process could take the flock lock (LOCK_SH or LOCK_EX) on the file now.
[[nodiscard]] bool OtherProcessCanLock(const std::string& path, int operation);

// Runs action in a child process and returns the message of the mutatesto::Exception it
// threw, an empty text when it returned normally, or a text in angle brackets saying what
// else happened (another exception, a crash).
[[nodiscard]] std::string MessageFromChildProcess(const std::function<void()>& action);

// Runs action in a child process and returns the text it returned, or a text in angle
// brackets when the child did not end normally.
[[nodiscard]] std::string ReportFromChildProcess(const std::function<std::string()>& action);

// When running as root, makes this process the user nobody, so that file permissions hold
// for it (whether it can: CanBecomeNobody); meant for the action of MessageFromChildProcess. Throws
// std::runtime_error when that fails.
void DropRootPrivileges();

}  // namespace mutatesto
