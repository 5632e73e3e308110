// SPDX-License-Identifier: GPL-3.0-or-later
#include "WholeFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "PosixFile.h"

namespace mutatesto::batch {
namespace {

constexpr std::size_t kMostCompared = std::size_t{1} << 20;

[[noreturn]] void ThrowErrno() { throw FileError(std::strerror(errno)); }

// Gives an empty `bytes` room for `size` bytes and `growth` more. A large one is asked to be
// backed by huge pages and its first `size` bytes mapped at once: on a virtual machine,
// filling fresh memory a 4 KiB page fault at a time costs more than reading the file. The
// advice is a hint the kernel may decline.
void ReserveForReading(std::string& bytes, std::size_t size, std::size_t growth) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  bytes.reserve(size + growth);
  if (size < 4 * kHugePage) return;
  const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (start + size) & ~(kHugePage - 1);
  if (end <= first) return;
  const std::uintptr_t end_of_room = (start + size + growth) & ~(kHugePage - 1);
  ::madvise(reinterpret_cast<void*>(first), end_of_room - first, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
  ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#endif
}

// Reads into `bytes` from its current size on, growing it, until the descriptor ends.
// `growth` is room to leave beyond the expected size.
void ReadRest(int descriptor, std::string& bytes, std::size_t expected_size,
              std::size_t growth = 0) {
  std::size_t filled = bytes.size();
  if (filled == 0) ReserveForReading(bytes, expected_size + 1, growth);
  bytes.resize(std::max(expected_size, filled) + 1);  // one byte more: to see the end at once
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() + std::max<std::size_t>(filled, 65536));
    const std::size_t got = ReadSome(descriptor, bytes.data() + filled, bytes.size() - filled);
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
}

}  // namespace

Descriptor OpenForReading(const std::string& path, std::size_t& size) {
  Descriptor file = OpenWithoutWaiting(path, O_RDONLY);
  if (!file.is_open()) ThrowErrno();
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) ThrowErrno();
  if (S_ISDIR(status.st_mode)) throw FileError(std::strerror(EISDIR));
  if (!S_ISREG(status.st_mode)) throw FileError("not a regular file");
  if (!LockWithoutWaiting(file.get(), LOCK_SH)) {
    throw FileError("locked by another copy of the program");
  }
  size = static_cast<std::size_t>(status.st_size);
  return file;
}

std::string ReadWholeFile(const std::string& path) {
  std::size_t size = 0;
  const Descriptor file = OpenForReading(path, size);
  std::string bytes;
  ReadRest(file.get(), bytes, size, size / 4);
  return bytes;
}

std::size_t ReadSome(int descriptor, char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, capacity);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) ThrowErrno();
  }
}

bool FileHoldsAt(int descriptor, std::uint64_t offset, std::string_view bytes) {
  // A few kilobytes first, then more and more: a difference is mostly near the start.
  std::string piece(std::min<std::size_t>(bytes.size(), 4096), '\0');
  while (!bytes.empty()) {
    const std::size_t count = std::min(bytes.size(), piece.size());
    const ssize_t got = ::pread(descriptor, piece.data(), count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    const auto size = static_cast<std::size_t>(got);
    if (std::memcmp(piece.data(), bytes.data(), size) != 0) return false;
    bytes.remove_prefix(size);
    offset += size;
    if (piece.size() < kMostCompared) piece.resize(std::min(2 * piece.size(), kMostCompared));
  }
  return true;
}

bool FileHolds(const std::string& path, std::string_view bytes) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  char beyond = 0;
  return file.is_open() && FileHoldsAt(file.get(), 0, bytes) &&
         ::pread(file.get(), &beyond, 1, static_cast<off_t>(bytes.size())) == 0;
}

std::string ReadToEnd(int descriptor) {
  struct stat status {};
  const bool sized = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  const off_t at = sized ? ::lseek(descriptor, 0, SEEK_CUR) : -1;
  std::string bytes;
  ReadRest(descriptor, bytes,
           at >= 0 && status.st_size > at ? static_cast<std::size_t>(status.st_size - at) : 0);
  return bytes;
}

std::string ReadAnyFile(const std::string& path) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!file.is_open()) ThrowErrno();
  struct stat status {};
  if (::fstat(file.get(), &status) == 0 && S_ISDIR(status.st_mode)) {
    throw FileError(std::strerror(EISDIR));
  }
  return ReadToEnd(file.get());
}

}  // namespace mutatesto::batch
