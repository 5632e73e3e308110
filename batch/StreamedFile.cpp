// SPDX-License-Identifier: GPL-3.0-or-later
#include "StreamedFile.h"

#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <string_view>

#include "Exceptions.h"
#include "FileReplacement.h"
#include "StreamingPass.h"
#include "WholeFile.h"

namespace mutatesto::batch {
namespace {

// Read a piece this size at a time: it stays in the processor's cache from row to row.
constexpr std::size_t kReadPiece = std::size_t{1} << 20;
// Write the result once this much has come, in whole blocks, so that it goes straight to
// the disk (see WriteAllPastTheCache).
constexpr std::size_t kWritePiece = std::size_t{32} << 20;
constexpr std::size_t kBlock = 4096;

// Whether the file holds `bytes` at `offset`.
bool SourceHolds(int source, std::uint64_t offset, std::string_view bytes, std::string& scratch) {
  scratch.resize(std::min(bytes.size(), kReadPiece));
  while (!bytes.empty()) {
    const std::size_t count = std::min(bytes.size(), scratch.size());
    const ssize_t got = ::pread(source, scratch.data(), count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    const auto size = static_cast<std::size_t>(got);
    if (std::memcmp(scratch.data(), bytes.data(), size) != 0) return false;
    bytes.remove_prefix(size);
    offset += size;
  }
  return true;
}

// Where the result goes: nowhere until the first replacement; then, unless a dry run, a
// FileReplacement that first gets the bytes of the file that came out unchanged.
class ResultSink final {
 public:
  ResultSink(const std::string& name, int source, bool dry_run, StartedFile& started)
      : name_(name), source_(source), dry_run_(dry_run), started_(started) {}

  // Takes the bytes of `result` up to `count` (all of them at the end), once the pass has
  // replaced `replaced` occurrences in all.
  void Take(std::string& result, std::size_t count, std::size_t replaced) {
    const std::string_view bytes(result.data(), count);
    if (replaced == 0) {
      unchanged_ += count;  // the file's own bytes so far
    } else {
      if (same_so_far_) {
        same_so_far_ = SourceHolds(source_, unchanged_ + written_, bytes, scratch_);
      }
      if (!dry_run_) Write(bytes);
      written_ += count;
    }
    result.erase(0, count);
  }

  // Whether the result differs from the file, which had `file_size` bytes.
  [[nodiscard]] bool Changed(std::uint64_t file_size) const {
    return written_ != 0 && !(same_so_far_ && unchanged_ + written_ == file_size);
  }

 private:
  void Write(std::string_view bytes) {
    if (!started_.replacement) {
      // The lock that kept other copies of the program from writing gives way to the
      // replacement's own.
      ::flock(source_, LOCK_UN);
      started_.replacement.emplace(FileReplacement::Begin(name_));
      CopyUnchangedBytes();
    }
    started_.replacement->Write(bytes);
  }

  void CopyUnchangedBytes() {
    std::uint64_t offset = 0;
    while (offset < unchanged_) {
      scratch_.resize(std::min<std::uint64_t>(unchanged_ - offset, kWritePiece));
      const ssize_t got =
          ::pread(source_, scratch_.data(), scratch_.size(), static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) throw FileError(got < 0 ? std::strerror(errno) : "the file got shorter");
      started_.replacement->Write(std::string_view(scratch_.data(), static_cast<std::size_t>(got)));
      offset += static_cast<std::uint64_t>(got);
    }
  }

  const std::string& name_;
  int source_;
  bool dry_run_;
  StartedFile& started_;
  std::uint64_t unchanged_ = 0;  // bytes before the first replacement, still the file's
  std::uint64_t written_ = 0;    // bytes from there on
  bool same_so_far_ = true;      // rows may have undone each other
  std::string scratch_;
};

std::size_t Sum(const std::vector<std::size_t>& counts) {
  return std::accumulate(counts.begin(), counts.end(), std::size_t{0});
}

}  // namespace

bool CanStream(const BatchSettings& settings, const CharacterSet& charset) {
  return !settings.crlf && StreamingPass::CanStream(settings.ignore_case, charset);
}

void StreamFile(const std::string& name, const BatchSettings& settings, const CharacterSet& charset,
                StartedFile& started) {
  FileOutcome& outcome = started.outcome;
  std::size_t size = 0;
  const Descriptor source = OpenForReading(name, size);
  StreamingPass pass(settings.table, settings.direction, charset);
  ResultSink sink(name, source.get(), settings.dry_run, started);
  std::string piece(std::min(kReadPiece, size + 1), '\0');  // a small file in one read
  std::string result;
  try {
    for (;;) {
      const std::size_t got = ReadSome(source.get(), piece.data(), piece.size());
      if (got == 0) break;
      outcome.bytes_read += got;
      pass.Feed(std::string_view(piece.data(), got), result);
      if (result.size() >= kWritePiece) {
        sink.Take(result, result.size() / kBlock * kBlock, Sum(pass.RowCounts()));
      }
    }
    pass.Finish(result);
    sink.Take(result, result.size(), Sum(pass.RowCounts()));
  } catch (...) {
    started.replacement.reset();
    throw;
  }
  outcome.row_counts = pass.RowCounts();
  outcome.changed = sink.Changed(outcome.bytes_read);
  if (!outcome.changed) started.replacement.reset();
}

}  // namespace mutatesto::batch
