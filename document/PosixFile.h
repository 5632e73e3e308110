// SPDX-License-Identifier: GPL-3.0-or-later
// Small POSIX pieces shared by loading and saving: owned descriptors, opening without
// waiting, flock locks that do not wait, and whole writes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace mutatesto {

// An open file descriptor, closed when the object goes away.
class Descriptor final {
 public:
  Descriptor() = default;
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  Descriptor(Descriptor&& other) noexcept;
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();

  [[nodiscard]] int get() const { return descriptor_; }
  [[nodiscard]] bool is_open() const { return descriptor_ >= 0; }
  // Closes now and returns whether the system reported success. The descriptor is gone
  // either way: close() is never retried.
  bool Close();

 private:
  int descriptor_ = -1;
};

// Opens `name` relative to the folder open as `folder` (AT_FDCWD: the working folder; an
// absolute name ignores it) without blocking, so that a pipe with no one at its other end
// fails or returns at once instead of hanging the window, then makes the descriptor
// blocking again. Never a controlling terminal, closed on exec. On failure the result is
// not open and errno tells.
[[nodiscard]] Descriptor OpenWithoutWaiting(int folder, const std::string& name, int flags,
                                            mode_t mode = 0666);
[[nodiscard]] Descriptor OpenWithoutWaiting(const std::string& path, int flags, mode_t mode = 0666);

// Takes a flock lock (LOCK_SH or LOCK_EX) without waiting; false when another holds one.
[[nodiscard]] bool LockWithoutWaiting(int descriptor, int operation);

// Writes all the bytes at the current position, going on after short writes and signals.
// False when a write fails (errno tells); the bytes written before stay.
[[nodiscard]] bool WriteAll(int descriptor, std::string_view bytes);

}  // namespace mutatesto
