// SPDX-License-Identifier: GPL-3.0-or-later
#include "ResultSink.h"

#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "FileReplacement.h"
#include "WholeFile.h"

namespace mutatesto::batch {
namespace {

constexpr std::size_t kCopyPiece = std::size_t{32} << 20;

}  // namespace

void ResultSink::Take(std::string& result, std::size_t count, std::size_t replaced) {
  const std::string_view bytes(result.data(), count);
  if (replaced == 0) {
    unchanged_ += count;  // the file's own bytes so far
  } else {
    if (same_so_far_) same_so_far_ = FileHoldsAt(source_, unchanged_ + written_, bytes);
    if (!dry_run_) Write(bytes);
    written_ += count;
  }
  result.erase(0, count);
}

void ResultSink::Write(std::string_view bytes) {
  if (!started_.replacement) {
    ::flock(source_, LOCK_UN);
    started_.replacement.emplace(FileReplacement::Begin(name_));
    CopyUnchangedBytes();
  }
  started_.replacement->Write(bytes);
}

void ResultSink::CopyUnchangedBytes() {
  std::uint64_t offset = 0;
  while (offset < unchanged_) {
    scratch_.resize(std::min<std::uint64_t>(unchanged_ - offset, kCopyPiece));
    const ssize_t got =
        ::pread(source_, scratch_.data(), scratch_.size(), static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw FileError(got < 0 ? std::strerror(errno) : "the file got shorter");
    started_.replacement->Write(std::string_view(scratch_.data(), static_cast<std::size_t>(got)));
    offset += static_cast<std::uint64_t>(got);
  }
}

}  // namespace mutatesto::batch
