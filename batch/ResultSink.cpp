// SPDX-License-Identifier: GPL-3.0-or-later
#include "ResultSink.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "FileError.h"
#include "FileReplacement.h"
#include "Report.h"

namespace mutatesto::batch {
namespace {

constexpr std::size_t kCopyPiece = std::size_t{32} << 20;

// The result is written once this much has come, in whole blocks, so that it goes straight
// to the disk.
constexpr std::size_t kWritePiece = std::size_t{32} << 20;
constexpr std::size_t kBlock = 4096;

}  // namespace

void ResultSink::Grown(const PassSoFar& so_far) {
  if (so_far.ended) return Take(result_, result_.size(), so_far.replaced);
  if (result_.size() >= kWritePiece) {
    Take(result_, result_.size() / kBlock * kBlock, so_far.replaced);
  }
}

void ResultSink::Take(std::string& result, std::size_t count, std::size_t replaced) {
  const std::string_view bytes(result.data(), count);
  if (replaced == 0) {
    unchanged_ += count;  // the file's own bytes so far
  } else {
    // From the first replacement on, even when nothing more comes: an empty result is one.
    if (same_so_far_) same_so_far_ = source_.HoldsAt(unchanged_ + written_, bytes);
    if (!dry_run_) Write(bytes);
    written_ += count;
    replaced_ = true;
  }
  result.erase(0, count);
}

void ResultSink::Write(std::string_view bytes) {
  try {
    if (!started_.replacement) {
      started_.replacement.emplace(FileReplacement::Begin(source_));
      CopyUnchangedBytes();
    }
    started_.replacement->Append(bytes);
  } catch (const FileError& error) {
    if (error.step() == FileStep::Read) throw;
    throw SaveFailure(error);
  }
}

void ResultSink::CopyUnchangedBytes() {
  std::uint64_t offset = 0;
  while (offset < unchanged_) {
    scratch_.resize(std::min<std::uint64_t>(unchanged_ - offset, kCopyPiece));
    const ssize_t got =
        ::pread(source_.descriptor(), scratch_.data(), scratch_.size(), static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;  // the file got shorter, though it is locked
      ThrowFileError(FileStep::Read, source_.path());
    }
    started_.replacement->Append(std::string_view(scratch_.data(), static_cast<std::size_t>(got)));
    offset += static_cast<std::uint64_t>(got);
  }
}

}  // namespace mutatesto::batch
