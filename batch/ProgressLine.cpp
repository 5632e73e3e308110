// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgressLine.h"

namespace mutatesto::batch {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

}  // namespace

ProgressLine::ProgressLine(std::FILE* terminal, std::size_t files)
    : terminal_(terminal), files_(files), start_(Clock::now()) {}

void ProgressLine::Show(std::size_t files_done, std::uint64_t bytes_done) {
  if (terminal_ == nullptr) return;
  const Clock::time_point now = Clock::now();
  // After Clear, drawn_ is false, so the next Show draws at once, even within a tenth of a second
  // of the last drawing.
  if (now - start_ < kQuietStart || (drawn_ && now - last_drawn_ < kRedrawEvery)) return;
  std::fprintf(terminal_, "\rmutatesto-batch: %zu of %zu files, %.1f MB\x1B[K", files_done, files_,
               static_cast<double>(bytes_done) / 1e6);
  // The line has no line end, so a buffered stream could hold it back without this.
  std::fflush(terminal_);
  drawn_ = true;
  last_drawn_ = now;
}

void ProgressLine::Clear() {
  // Only Show sets drawn_, and only past its null check, so a null terminal_ never reaches fputs.
  if (!drawn_) return;
  std::fputs("\r\x1B[K", terminal_);
  std::fflush(terminal_);
  drawn_ = false;
}

}  // namespace mutatesto::batch
