// SPDX-License-Identifier: GPL-3.0-or-later
// The one descriptor type of both programs: an open file, owned, and each system call made
// on it wrapped once, with the retries after signals and the loops over short counts.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mutatesto {

// An open file descriptor, closed when the object goes away. Every call is retried when a
// signal stops it; reads and writes that must be whole go on after short counts. A call
// that fails returns false (or -1) with errno telling why: the caller knows the step and
// the file's name, and turns it into a FileError.
class Descriptor final {
 public:
  Descriptor() = default;
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  Descriptor(Descriptor&& other) noexcept;
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();

  // A descriptor of its own for the open file `descriptor` (standard input or output, or
  // another Descriptor's), closed on exec; not open on failure (errno tells).
  [[nodiscard]] static Descriptor Duplicate(int descriptor);

  // The number, for the calls that name a file relative to a folder (openat, renameat) or
  // reach its attributes; never for reading or writing it.
  [[nodiscard]] int get() const { return descriptor_; }
  [[nodiscard]] bool is_open() const { return descriptor_ >= 0; }
  // Closes now and returns whether the system reported success. The descriptor is gone
  // either way: close() is never retried.
  bool Close();

  // Up to `capacity` bytes from the position: the count read, 0 at the end, -1 on failure.
  [[nodiscard]] ssize_t ReadSome(char* buffer, std::size_t capacity) const;
  // The same at `offset`, the position left where it is.
  [[nodiscard]] ssize_t ReadSomeAt(char* buffer, std::size_t capacity, std::uint64_t offset) const;
  // Writes some of the bytes at the position: the count written, which may be short, or -1.
  [[nodiscard]] ssize_t WriteSome(const char* bytes, std::size_t count) const;
  // Writes all the bytes at the position, going on after short writes. False when a write
  // fails (a write of nothing counts as a full disk, ENOSPC); the bytes written before stay.
  [[nodiscard]] bool WriteAll(std::string_view bytes) const;
  // The same at `offset`, the position left where it is.
  [[nodiscard]] bool WriteAllAt(std::string_view bytes, std::uint64_t offset) const;

  // fstat.
  [[nodiscard]] bool Status(struct stat& status) const;
  // The position; -1 where the file has none (a pipe).
  [[nodiscard]] off_t Position() const;
  // fsync: the bytes and the size reach the disk.
  [[nodiscard]] bool Sync() const;
  // ftruncate.
  [[nodiscard]] bool Truncate(std::uint64_t size) const;
  // Sets aside the blocks for the first `size` bytes, the size unchanged (fallocate with
  // FALLOC_FL_KEEP_SIZE); true where the file system cannot set blocks aside.
  [[nodiscard]] bool Reserve(std::uint64_t size) const;
  // Takes a flock lock (LOCK_SH or LOCK_EX) without waiting; false when another holds one.
  [[nodiscard]] bool LockWithoutWaiting(int operation) const;
  // Turns the status flag `flag` (O_NONBLOCK, O_DIRECT) on or off.
  [[nodiscard]] bool SetStatusFlag(int flag, bool on) const;

 private:
  int descriptor_ = -1;
};

// Copies the first `count` bytes of `from` over the start of `to`, in the kernel where it
// can, through a buffer where it cannot. False when a step fails (errno tells) or `from`
// ends first (EIO).
[[nodiscard]] bool CopyFileBytes(const Descriptor& from, const Descriptor& to, std::uint64_t count);

// Opens `name` relative to the folder open as `folder` (AT_FDCWD: the working folder; an
// absolute name ignores it) without blocking, so that a pipe with no one at its other end
// fails or returns at once instead of hanging the window, then makes the descriptor
// blocking again. Never a controlling terminal, closed on exec. On failure the result is
// not open and errno tells.
[[nodiscard]] Descriptor OpenWithoutWaiting(int folder, const std::string& name, int flags,
                                            mode_t mode = 0666);
[[nodiscard]] Descriptor OpenWithoutWaiting(const std::string& path, int flags, mode_t mode = 0666);

}  // namespace mutatesto
