// SPDX-License-Identifier: GPL-3.0-or-later
#include "PosixFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

namespace mutatesto {
namespace {

// The kernel copies at most this much in one call; the buffer where it cannot is smaller.
constexpr std::size_t kKernelCopyPiece = std::size_t{64} << 20;
constexpr std::size_t kBufferPiece = std::size_t{1} << 20;

// Calls `call` again for as long as a signal stops it.
template <typename Call>
auto Retried(Call call) {
  // The result is tested before errno, because a call that succeeds may leave an old EINTR there.
  // The same call is made again with the same arguments, so it must be one that did nothing when
  // the signal stopped it.
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// Writes all of `bytes` through `write_some`, which writes some of the bytes it is given and
// returns how many, or -1; a write of nothing counts as a full disk.
template <typename WriteSome>
bool WriteWhole(std::string_view bytes, WriteSome write_some) {
  while (!bytes.empty()) {
    const ssize_t written = write_some(bytes);
    if (written <= 0) {
      // A write of nothing sets no errno of its own, and going round again could loop forever
      // without getting any further.
      if (written == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

Descriptor::Descriptor(Descriptor&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  // Without this test, moving an object onto itself would close the very descriptor it is to keep.
  if (this != &other) {
    Close();
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

Descriptor::~Descriptor() { Close(); }

Descriptor Descriptor::Duplicate(int descriptor) {
  // The copy shares its position, status flags and flock lock with the original, since both refer
  // to one open file. On failure fcntl gives -1, which is a Descriptor that is not open.
  return Descriptor(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
}

bool Descriptor::Close() {
  if (descriptor_ < 0) return true;
  // The member becomes -1 before the result is known, so a failed close is not repeated by the
  // destructor, when the number may already belong to another file.
  return ::close(std::exchange(descriptor_, -1)) == 0;
}

ssize_t Descriptor::ReadSome(char* buffer, std::size_t capacity) const {
  return Retried([&] { return ::read(descriptor_, buffer, capacity); });
}

ssize_t Descriptor::ReadSomeAt(char* buffer, std::size_t capacity, std::uint64_t offset) const {
  return Retried(
      [&] { return ::pread(descriptor_, buffer, capacity, static_cast<off_t>(offset)); });
}

ssize_t Descriptor::WriteSome(const char* bytes, std::size_t count) const {
  return Retried([&] { return ::write(descriptor_, bytes, count); });
}

bool Descriptor::WriteAll(std::string_view bytes) const {
  return WriteWhole(bytes,
                    [&](std::string_view rest) { return WriteSome(rest.data(), rest.size()); });
}

bool Descriptor::WriteAllAt(std::string_view bytes, std::uint64_t offset) const {
  // The end stays fixed while `rest` shrinks, so each offset follows from what is left: for 10
  // bytes at 100 the end is 110, and after a write of 4 the next one goes to 110 - 6 = 104.
  const std::uint64_t end = offset + bytes.size();
  return WriteWhole(bytes, [&](std::string_view rest) {
    return Retried([&] {
      return ::pwrite(descriptor_, rest.data(), rest.size(), static_cast<off_t>(end - rest.size()));
    });
  });
}

bool Descriptor::Status(struct stat& status) const { return ::fstat(descriptor_, &status) == 0; }

off_t Descriptor::Position() const { return ::lseek(descriptor_, 0, SEEK_CUR); }

bool Descriptor::Sync() const {
  return Retried([&] { return ::fsync(descriptor_); }) == 0;
}

bool Descriptor::Truncate(std::uint64_t size) const {
  return Retried([&] { return ::ftruncate(descriptor_, static_cast<off_t>(size)); }) == 0;
}

bool Descriptor::Reserve(std::uint64_t size) const {
  // fallocate refuses a length of zero with EINVAL, yet an empty file needs no room.
  if (size == 0) return true;
  if (Retried([&] {
        return ::fallocate(descriptor_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
      }) == 0) {
    return true;
  }
  // True here means that nothing was set aside, so a later write can still find the disk full.
  return errno == EOPNOTSUPP || errno == ENOSYS;
}

bool Descriptor::LockWithoutWaiting(int operation) const {
  return Retried([&] { return ::flock(descriptor_, operation | LOCK_NB); }) == 0;
}

bool Descriptor::SetStatusFlag(int flag, bool on) const {
  // The present flags are read first because F_SETFL replaces the whole set.
  const int flags = ::fcntl(descriptor_, F_GETFL);
  return flags >= 0 && ::fcntl(descriptor_, F_SETFL, on ? flags | flag : flags & ~flag) == 0;
}

bool CopyFileBytes(const Descriptor& from, const Descriptor& to, std::uint64_t count) {
  // Passing offsets makes the copy start at byte 0 of both files and leaves their positions alone.
  // A count of 150 MiB is asked for as 64, 64 and 22 MiB when each call copies all it is asked to.
  loff_t in = 0;
  loff_t out = 0;
  while (count > 0) {
    const ssize_t copied = Retried([&] {
      return ::copy_file_range(from.get(), &in, to.get(), &out,
                               std::min<std::uint64_t>(count, kKernelCopyPiece), 0);
    });
    if (copied < 0 &&
        (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
      // What was already copied stays counted in `in`, `out` and `count`, so the buffer loop goes
      // on from there.
      break;  // not between these two files: through a buffer below
    }
    if (copied <= 0) {
      if (copied == 0) errno = EIO;
      return false;
    }
    count -= static_cast<std::uint64_t>(copied);
  }
  // When the kernel copied everything, count is 0, the buffer is empty and the loop below does not
  // run.
  std::string piece(static_cast<std::size_t>(std::min<std::uint64_t>(count, kBufferPiece)), '\0');
  while (count > 0) {
    const ssize_t got = from.ReadSomeAt(
        piece.data(), static_cast<std::size_t>(std::min<std::uint64_t>(count, piece.size())),
        static_cast<std::uint64_t>(in));
    if (got <= 0) {
      if (got == 0) errno = EIO;
      return false;
    }
    if (!to.WriteAllAt(std::string_view(piece.data(), static_cast<std::size_t>(got)),
                       static_cast<std::uint64_t>(out))) {
      return false;
    }
    in += got;
    out += got;
    count -= static_cast<std::uint64_t>(got);
  }
  return true;
}

Descriptor OpenWithoutWaiting(const std::string& path, int flags, mode_t mode) {
  return OpenWithoutWaiting(AT_FDCWD, path, flags, mode);
}

Descriptor OpenWithoutWaiting(int folder, const std::string& name, int flags, mode_t mode) {
  Descriptor descriptor(
      ::openat(folder, name.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode));
  if (descriptor.is_open() && !descriptor.SetStatusFlag(O_NONBLOCK, false)) {
    // Closing may change errno, and the caller needs the reason why the flag could not be cleared.
    const int error = errno;
    descriptor.Close();
    errno = error;
  }
  return descriptor;
}

}  // namespace mutatesto
