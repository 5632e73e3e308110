// SPDX-License-Identifier: GPL-3.0-or-later
#include "SourceFile.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include "FileError.h"
#include "InterruptedSave.h"
#include "LargeBuffer.h"

namespace mutatesto {
namespace {

// Reads to the end of the descriptor, expecting about `expected` bytes: one byte more is
// asked for at first, so that the end shows at once when the expectation holds. More than
// `most` bytes fail with EFBIG.
std::string ReadUntilEnd(const Descriptor& stream, const std::string& path, std::size_t expected,
                         std::size_t growth, std::size_t most) {
  // One byte past `most` is what tells a stream that is too long.
  const std::size_t room = most < std::numeric_limits<std::size_t>::max() ? most + 1 : most;
  std::string bytes;
  const std::size_t first_read = std::min(expected, most) + 1;
  ReserveLarge(bytes, first_read + growth, first_read);
  bytes.resize(std::min(std::min(expected, most) + 1, room));
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (filled > most) throw FileError(FileStep::Read, path, EFBIG);
      bytes.resize(std::min(filled + std::max<std::size_t>(filled, 65536), room));
    }
    const ssize_t got = stream.ReadSome(bytes.data() + filled, bytes.size() - filled);
    if (got < 0) ThrowFileError(FileStep::Read, path);
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > most) throw FileError(FileStep::Read, path, EFBIG);
  bytes.resize(filled);
  return bytes;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

SourceFile::SourceFile(Descriptor descriptor, FileAt file, Lock lock, const struct stat& status,
                       bool stale_mark)
    : descriptor_(std::move(descriptor)),
      file_(std::move(file)),
      lock_(lock),
      status_(status),
      stale_mark_(stale_mark) {}

SourceFile SourceFile::Open(const FileAt& file, Lock lock) {
  const std::string& path = file.path();
  Descriptor descriptor = file.Open(O_RDONLY);
  if (!descriptor.is_open()) ThrowFileError(FileStep::Open, path);
  struct stat status {};
  if (!descriptor.Status(status)) ThrowFileError(FileStep::Open, path);
  // Opening a folder for reading succeeds on Linux, and a pipe or a device has no length
  // to read up to.
  if (S_ISDIR(status.st_mode)) throw FileError(FileStep::Open, path, EISDIR);
  if (!S_ISREG(status.st_mode)) {
    throw FileError(FileStep::Open, path, EINVAL, "not a regular file");
  }
  if (!descriptor.LockWithoutWaiting(lock == Lock::Shared ? LOCK_SH : LOCK_EX)) {
    throw FileError(FileStep::Lock, path, EWOULDBLOCK);
  }
  // The status taken under the lock is the one later compared against.
  if (!descriptor.Status(status)) ThrowFileError(FileStep::Open, path);
  // Under the lock, a save of the file that is still running is not taken for a killed
  // one. A mark whose copy is gone is the next save's to remove.
  const bool stale_mark = RefuseInterruptedSave(file, descriptor.get());
  return {std::move(descriptor), file, lock, status, stale_mark};
}

std::size_t SourceFile::ReadSome(char* buffer, std::size_t capacity) {
  const ssize_t got = descriptor_.ReadSome(buffer, capacity);
  if (got < 0) ThrowFileError(FileStep::Read, path());
  return static_cast<std::size_t>(got);
}

std::size_t SourceFile::ReadSomeAt(char* buffer, std::size_t capacity, std::uint64_t offset) const {
  const ssize_t got = descriptor_.ReadSomeAt(buffer, capacity, offset);
  if (got < 0) ThrowFileError(FileStep::Read, path());
  return static_cast<std::size_t>(got);
}

std::string SourceFile::ReadRest(std::size_t growth) {
  const off_t at = descriptor_.Position();
  const std::size_t expected =
      at >= 0 && status_.st_size > at ? static_cast<std::size_t>(status_.st_size - at) : 0;
  return ReadUntilEnd(descriptor_, path(), expected, growth,
                      std::numeric_limits<std::size_t>::max());
}

bool SourceFile::Unchanged() const { return UnchangedSince(descriptor_, file_, status_); }

bool UnchangedSince(const Descriptor& file, const FileAt& name, const struct stat& then) {
  struct stat now {};
  struct stat named {};
  return file.Status(now) && now.st_size == then.st_size && SameTime(now.st_mtim, then.st_mtim) &&
         SameTime(now.st_ctim, then.st_ctim) && name.Status(named) && named.st_dev == then.st_dev &&
         named.st_ino == then.st_ino;
}

std::string ReadToEnd(const Descriptor& stream, const std::string& path, std::size_t most) {
  struct stat status {};
  const bool sized = stream.Status(status) && S_ISREG(status.st_mode);
  const off_t at = sized ? stream.Position() : -1;
  const std::size_t expected =
      at >= 0 && status.st_size > at ? static_cast<std::size_t>(status.st_size - at) : 0;
  if (expected > most) throw FileError(FileStep::Read, path, EFBIG);
  return ReadUntilEnd(stream, path, expected, 0, most);
}

Descriptor OpenAnyFile(const std::string& path) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!file.is_open()) ThrowFileError(FileStep::Open, path);
  struct stat status {};
  if (file.Status(status) && S_ISDIR(status.st_mode)) {
    throw FileError(FileStep::Open, path, EISDIR);
  }
  return file;
}

std::string ReadAnyFile(const std::string& path, std::size_t most) {
  return ReadToEnd(OpenAnyFile(path), path, most);
}

}  // namespace mutatesto
