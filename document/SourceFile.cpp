// SPDX-License-Identifier: GPL-3.0-or-later
#include "SourceFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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
std::string ReadUntilEnd(int descriptor, const std::string& path, std::size_t expected,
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
    const std::size_t got =
        ReadSomeFrom(descriptor, bytes.data() + filled, bytes.size() - filled, path);
    if (got == 0) break;
    filled += got;
  }
  if (filled > most) throw FileError(FileStep::Read, path, EFBIG);
  bytes.resize(filled);
  return bytes;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

SourceFile::SourceFile(Descriptor descriptor, FileAt file, Lock lock, const struct stat& status)
    : descriptor_(std::move(descriptor)), file_(std::move(file)), lock_(lock), status_(status) {}

SourceFile SourceFile::Open(const FileAt& file, Lock lock) {
  const std::string& path = file.path();
  Descriptor descriptor = file.Open(O_RDONLY);
  if (!descriptor.is_open()) ThrowFileError(FileStep::Open, path);
  struct stat status {};
  if (::fstat(descriptor.get(), &status) != 0) ThrowFileError(FileStep::Open, path);
  // Opening a folder for reading succeeds on Linux, and a pipe or a device has no length
  // to read up to.
  if (S_ISDIR(status.st_mode)) throw FileError(FileStep::Open, path, EISDIR);
  if (!S_ISREG(status.st_mode)) {
    throw FileError(FileStep::Open, path, EINVAL, "not a regular file");
  }
  if (!LockWithoutWaiting(descriptor.get(), lock == Lock::Shared ? LOCK_SH : LOCK_EX)) {
    throw FileError(FileStep::Lock, path, EWOULDBLOCK);
  }
  // The status taken under the lock is the one later compared against.
  if (::fstat(descriptor.get(), &status) != 0) ThrowFileError(FileStep::Open, path);
  // Under the lock, a save of the file that is still running is not taken for a killed
  // one. A mark whose copy is gone is the next save's to remove.
  static_cast<void>(RefuseInterruptedSave(file, descriptor.get()));
  return {std::move(descriptor), file, lock, status};
}

std::size_t SourceFile::ReadSome(char* buffer, std::size_t capacity) {
  return ReadSomeFrom(descriptor_.get(), buffer, capacity, path());
}

std::string SourceFile::ReadRest(std::size_t growth) {
  const off_t at = ::lseek(descriptor_.get(), 0, SEEK_CUR);
  const std::size_t expected =
      at >= 0 && status_.st_size > at ? static_cast<std::size_t>(status_.st_size - at) : 0;
  return ReadUntilEnd(descriptor_.get(), path(), expected, growth,
                      std::numeric_limits<std::size_t>::max());
}

bool SourceFile::Unchanged() const { return UnchangedSince(descriptor_.get(), file_, status_); }

bool UnchangedSince(int descriptor, const FileAt& file, const struct stat& then) {
  struct stat now {};
  struct stat named {};
  return ::fstat(descriptor, &now) == 0 && now.st_size == then.st_size &&
         SameTime(now.st_mtim, then.st_mtim) && SameTime(now.st_ctim, then.st_ctim) &&
         file.Status(named) && named.st_dev == then.st_dev && named.st_ino == then.st_ino;
}

std::size_t ReadSomeFrom(int descriptor, char* buffer, std::size_t capacity,
                         const std::string& path) {
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, capacity);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) ThrowFileError(FileStep::Read, path);
  }
}

std::string ReadToEnd(int descriptor, const std::string& path, std::size_t most) {
  struct stat status {};
  const bool sized = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  const off_t at = sized ? ::lseek(descriptor, 0, SEEK_CUR) : -1;
  const std::size_t expected =
      at >= 0 && status.st_size > at ? static_cast<std::size_t>(status.st_size - at) : 0;
  if (expected > most) throw FileError(FileStep::Read, path, EFBIG);
  return ReadUntilEnd(descriptor, path, expected, 0, most);
}

Descriptor OpenAnyFile(const std::string& path) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!file.is_open()) ThrowFileError(FileStep::Open, path);
  struct stat status {};
  if (::fstat(file.get(), &status) == 0 && S_ISDIR(status.st_mode)) {
    throw FileError(FileStep::Open, path, EISDIR);
  }
  return file;
}

std::string ReadAnyFile(const std::string& path, std::size_t most) {
  return ReadToEnd(OpenAnyFile(path).get(), path, most);
}

}  // namespace mutatesto
