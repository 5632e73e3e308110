// SPDX-License-Identifier: GPL-3.0-or-later
// The progress line of a long run on a terminal: files and bytes done so far.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace mutatesto::batch {

// A line on a terminal that shows how far a run has come, once the run has taken a second.
// Does nothing at all when made without a terminal.
class ProgressLine final {
 public:
  // `terminal` is where the line goes, or null for none; `files` how many the run has.
  ProgressLine(std::FILE* terminal, std::size_t files);

  // Shows the counts, when the run has taken a second and the line was not drawn in the
  // last tenth of a second.
  void Show(std::size_t files_done, std::uint64_t bytes_done);

  // Takes the line off the terminal, so that other output starts on a clean line; the next
  // Show draws it again.
  void Clear();

 private:
  std::FILE* terminal_;
  std::size_t files_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_drawn_;
  bool drawn_ = false;
};

}  // namespace mutatesto::batch
