// SPDX-License-Identifier: GPL-3.0-or-later
#include "PosixFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace mutatesto {

Descriptor::Descriptor(Descriptor&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    Close();
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

Descriptor::~Descriptor() { Close(); }

bool Descriptor::Close() {
  if (descriptor_ < 0) return true;
  return ::close(std::exchange(descriptor_, -1)) == 0;
}

Descriptor OpenWithoutWaiting(const std::string& path, int flags, mode_t mode) {
  return OpenWithoutWaiting(AT_FDCWD, path, flags, mode);
}

Descriptor OpenWithoutWaiting(int folder, const std::string& name, int flags, mode_t mode) {
  Descriptor descriptor(
      ::openat(folder, name.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode));
  if (!descriptor.is_open()) return descriptor;
  const int status = ::fcntl(descriptor.get(), F_GETFL);
  if (status < 0 || ::fcntl(descriptor.get(), F_SETFL, status & ~O_NONBLOCK) < 0) {
    const int error = errno;
    descriptor.Close();
    errno = error;
  }
  return descriptor;
}

bool LockWithoutWaiting(int descriptor, int operation) {
  int result;
  do {
    result = ::flock(descriptor, operation | LOCK_NB);
  } while (result < 0 && errno == EINTR);
  return result == 0;
}

bool WriteAll(int descriptor, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t result = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) {
      if (result == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(result);
  }
  return true;
}

}  // namespace mutatesto
