// SPDX-License-Identifier: GPL-3.0-or-later
#include "OtherProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <exception>
#include <stdexcept>

#include "Exceptions.h"

namespace mutatesto {

namespace {

// Runs code in forked children, so that tests can see locks, permissions and failures from another
// process. Pipes carry what a child has to tell, and its exit status says whether it ended well.
// Each process closes the pipe ends it does not use, because a reader sees the end only once the
// last write end is closed: a forgotten copy would leave ReadUntilEnd, or the child that holds a
// lock, waiting for ever.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
};

Pipe MakePipe() {
  std::array<int, 2> ends{-1, -1};
  // O_CLOEXEC keeps the ends out of programs started later, which would otherwise hold a write end
  // open.
  EXPECT_EQ(::pipe2(ends.data(), O_CLOEXEC), 0);
  return {ends[0], ends[1]};
}

// The exit status of the child, or -1 when it did not exit normally.
int WaitForChild(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WriteAllOrExit(int descriptor, const std::string& bytes) {
  std::size_t done = 0;
  // A pipe may take only part of a long text, so each round goes on from the first byte not yet
  // written.
  while (done < bytes.size()) {
    const ssize_t result = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (result <= 0 && errno != EINTR) {
      ::_exit(2);
    }
    done += result > 0 ? static_cast<std::size_t>(result) : 0;
  }
}

std::string ReadUntilEnd(int descriptor) {
  std::string bytes;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t result = ::read(descriptor, buffer.data(), buffer.size());
    if (result < 0 && errno == EINTR) {
      continue;
    }
    if (result <= 0) {
      return bytes;
    }
    bytes.append(buffer.data(), static_cast<std::size_t>(result));
  }
}

[[nodiscard]] bool TakeLock(const char* path, int operation) {
  // The file is opened anew, since a descriptor inherited through fork would share the parent's
  // lock and meet no conflict. It stays open because the flock lock lives as long as it does, here
  // until the child exits.
  const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  return descriptor >= 0 && ::flock(descriptor, operation | LOCK_NB) == 0;
}

}  // namespace

LockInOtherProcess::LockInOtherProcess(const std::string& path, int operation) {
  const Pipe ready = MakePipe();
  const Pipe release = MakePipe();
  const char* c_path = path.c_str();
  child_ = ::fork();
  if (child_ == 0) {
    // Child: report whether the lock is ours, then hold it until the parent lets go.
    ::close(ready.read_end);
    ::close(release.write_end);
    const char status = TakeLock(c_path, operation) ? 'y' : 'n';
    if (::write(ready.write_end, &status, 1) != 1) {
      ::_exit(2);
    }
    char byte = 0;
    // Nothing is ever written to this pipe: the read returns 0 when the parent closes its end or
    // dies.
    while (::read(release.read_end, &byte, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
  }
  ::close(ready.write_end);
  ::close(release.read_end);
  release_ = release.write_end;
  EXPECT_GT(child_, 0) << "fork failed";
  char status = 'n';
  // Waits until the child has tried the lock. A child that died before reporting gives 0 bytes and
  // counts as not holding it.
  holds_ = child_ > 0 && ::read(ready.read_end, &status, 1) == 1 && status == 'y';
  ::close(ready.read_end);
}

LockInOtherProcess::~LockInOtherProcess() {
  ::close(release_);
  // The pipe has to be closed before this wait, as the child exits only then.
  if (child_ > 0) {
    WaitForChild(child_);
  }
}

bool OtherProcessCanLock(const std::string& path, int operation) {
  const char* c_path = path.c_str();
  const pid_t child = ::fork();
  if (child == 0) {
    ::_exit(TakeLock(c_path, operation) ? 0 : 1);
  }
  return child > 0 && WaitForChild(child) == 0;
}

std::string ReportFromChildProcess(const std::function<std::string()>& action) {
  const Pipe report = MakePipe();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report.read_end);
    WriteAllOrExit(report.write_end, action());
    // No exit handlers: the child shares the parent's test state and must not report it.
    ::_exit(0);
  }
  ::close(report.write_end);
  // Read before waiting: a child with more text than the pipe holds would block in its write and
  // never exit.
  const std::string text = ReadUntilEnd(report.read_end);
  ::close(report.read_end);
  if (child < 0) {
    return "<fork failed>";
  }
  return WaitForChild(child) == 0 ? text : "<child process failed>";
}

std::string MessageFromChildProcess(const std::function<void()>& action) {
  // The exception is caught in the child, because only text can cross the pipe to the parent.
  return ReportFromChildProcess([&action]() -> std::string {
    try {
      action();
    } catch (const Exception& e) {
      return e.what();
    } catch (const std::exception& e) {
      return std::string("<other exception: ") + e.what() + ">";
    }
    return {};
  });
}

void DropRootPrivileges() {
  if (!test::BecomeNobody()) throw std::runtime_error("cannot become the user nobody");
}

}  // namespace mutatesto
