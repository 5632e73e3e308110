// SPDX-License-Identifier: GPL-3.0-or-later
// Where the result of a streamed file goes, and whether it differs from the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FileJob.h"

namespace mutatesto::batch {

// Nowhere until the first replacement; from then on, unless a dry run, a FileReplacement
// that first gets the bytes of the file that came out unchanged. Compares the result with
// the file until they differ: rows may have undone each other.
class ResultSink final {
 public:
  // `source` is the file at `name`, open for reading under a shared flock lock, which the
  // first write gives up for the replacement's own.
  ResultSink(const std::string& name, int source, bool dry_run, StartedFile& started)
      : name_(name), source_(source), dry_run_(dry_run), started_(started) {}

  // Takes the first `count` bytes of `result` away, once the pass has replaced `replaced`
  // occurrences in all. Throws what FileReplacement throws, and FileError when the file's
  // unchanged bytes cannot be read again.
  void Take(std::string& result, std::size_t count, std::size_t replaced);

  // Whether the result differs from the file, which had `file_size` bytes.
  [[nodiscard]] bool Changed(std::uint64_t file_size) const {
    return written_ != 0 && !(same_so_far_ && unchanged_ + written_ == file_size);
  }

 private:
  void Write(std::string_view bytes);
  void CopyUnchangedBytes();

  const std::string& name_;
  int source_;
  bool dry_run_;
  StartedFile& started_;
  std::uint64_t unchanged_ = 0;  // bytes before the first replacement, still the file's
  std::uint64_t written_ = 0;    // bytes from there on
  bool same_so_far_ = true;
  std::string scratch_;
};

}  // namespace mutatesto::batch
