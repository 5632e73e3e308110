// SPDX-License-Identifier: GPL-3.0-or-later
// Where the result of a streamed file goes, and whether it differs from the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FileJob.h"
#include "PiecewiseRun.h"
#include "SourceFile.h"

namespace mutatesto::batch {

// Nowhere until the first replacement; from then on, unless a dry run, a FileReplacement
// over the source that first gets the bytes of the file that came out unchanged. Compares
// the result with the file until they differ: rows may have undone each other.
class ResultSink final : public PassSink {
 public:
  // `source` is the file being read, under the lock the replacement keeps.
  ResultSink(const SourceFile& source, bool dry_run, StartedFile& started)
      : source_(source), dry_run_(dry_run), started_(started) {}

  // A pass's result, taken as Take does in whole blocks of a write piece (see
  // WriteAllPastTheCache), and whole at its end.
  std::string& Result() override { return result_; }
  void Grown(const PassSoFar& so_far) override;

  // Takes the first `count` bytes of `result` away, once the pass has replaced `replaced`
  // occurrences in all. Throws SaveFailure when the replacement fails, FileError when the
  // file's unchanged bytes cannot be read again.
  void Take(std::string& result, std::size_t count, std::size_t replaced);

  // Whether the result differs from the file, which had `file_size` bytes. A result that
  // came out empty differs from a file that was not.
  [[nodiscard]] bool Changed(std::uint64_t file_size) const {
    return replaced_ && !(same_so_far_ && unchanged_ + written_ == file_size);
  }

 private:
  void Write(std::string_view bytes);
  void CopyUnchangedBytes();

  const SourceFile& source_;
  bool dry_run_;
  StartedFile& started_;
  bool replaced_ = false;
  std::uint64_t unchanged_ = 0;  // bytes before the first replacement, still the file's
  std::uint64_t written_ = 0;    // bytes from there on
  bool same_so_far_ = true;
  std::string result_;  // what a pass gave and Grown has not taken yet
  std::string scratch_;
};

}  // namespace mutatesto::batch
