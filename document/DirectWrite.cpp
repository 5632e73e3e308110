// SPDX-License-Identifier: GPL-3.0-or-later
#include "DirectWrite.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "PosixFile.h"

namespace mutatesto {
namespace {

// Enough for the blocks of every common disk, for both the memory and the file offset.
constexpr std::size_t kAlignment = 4096;
constexpr std::size_t kPiece = std::size_t{8} << 20;
// Below this the cache is as fast, and the piece buffer not worth making.
constexpr std::size_t kWorthGoingDirect = std::size_t{32} << 20;

struct AlignedDelete {
  void operator()(char* bytes) const { ::operator delete[](bytes, std::align_val_t{kAlignment}); }
};
using AlignedBuffer = std::unique_ptr<char[], AlignedDelete>;

// Writes whole aligned pieces of `bytes` directly; returns how many bytes went. Stops early,
// with nothing lost, where the file system refuses a direct write or writes short; fails
// (-1, errno set) on any other error.
std::ptrdiff_t WriteAlignedPieces(const Descriptor& file, std::string_view bytes, char* piece) {
  const std::size_t aligned_end = bytes.size() / kAlignment * kAlignment;
  std::size_t done = 0;
  while (done < aligned_end) {
    const std::size_t count = std::min(kPiece, aligned_end - done);
    std::memcpy(piece, bytes.data() + done, count);
    const ssize_t written = file.WriteSome(piece, count);
    if (written < 0 && errno == EINVAL) break;
    if (written < 0) return -1;
    done += static_cast<std::size_t>(written);
    if (static_cast<std::size_t>(written) != count) break;
  }
  return static_cast<std::ptrdiff_t>(done);
}

}  // namespace

bool WriteAllPastTheCache(const Descriptor& file, std::string_view bytes) {
  if (bytes.size() < kWorthGoingDirect) return file.WriteAll(bytes);
  const off_t at = file.Position();
  if (at < 0 || at % static_cast<off_t>(kAlignment) != 0) return file.WriteAll(bytes);
  const AlignedBuffer piece(
      static_cast<char*>(::operator new[](kPiece, std::align_val_t{kAlignment}, std::nothrow)));
  if (!piece || !file.SetStatusFlag(O_DIRECT, true)) return file.WriteAll(bytes);
  const std::ptrdiff_t direct = WriteAlignedPieces(file, bytes, piece.get());
  const int error = errno;
  if (!file.SetStatusFlag(O_DIRECT, false)) return false;
  if (direct < 0) {
    errno = error;
    return false;
  }
  return file.WriteAll(bytes.substr(static_cast<std::size_t>(direct)));
}

}  // namespace mutatesto
