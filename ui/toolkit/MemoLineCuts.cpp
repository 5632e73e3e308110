// SPDX-License-Identifier: GPL-3.0-or-later
#include "MemoLineCuts.h"

#include <algorithm>
#include <ranges>

namespace mutatesto {

namespace {

// The first index in [0, count) for which `below` is false, `below` being true for a prefix.
template <typename Below>
std::size_t FirstNotBelow(std::size_t count, Below below) {
  std::size_t low = 0;
  std::size_t high = count;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (below(middle)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

}  // namespace

long MemoLineCuts::Break(std::size_t i) const { return breaks_[i] + (i >= step_from_ ? step_ : 0); }

std::size_t MemoLineCuts::BreaksBefore(long display) const {
  return FirstNotBelow(breaks_.size(), [&](std::size_t i) { return Break(i) < display; });
}

bool MemoLineCuts::IsBreak(long display) const {
  const std::size_t i = BreaksBefore(display);
  return i < breaks_.size() && Break(i) == display;
}

// Breaks stand at distinct, rising positions, so Cut(i) never falls as `i` grows and the search
// holds. With breaks at display 10 and 21 the cuts are text 10 and 20: text 10 gives display 11
// here, but 10 in DisplayEndFromText.
long MemoLineCuts::DisplayFromText(long text) const {
  return text + static_cast<long>(
                    FirstNotBelow(breaks_.size(), [&](std::size_t i) { return Cut(i) <= text; }));
}

long MemoLineCuts::DisplayEndFromText(long text) const {
  return text + static_cast<long>(
                    FirstNotBelow(breaks_.size(), [&](std::size_t i) { return Cut(i) < text; }));
}

// Rewrites only the entries between the old and the new start of the step. With a step of 3 from
// index 5, a shift of 4 from index 2 takes 3 off entries 2 to 4 and makes the step 7, so every
// break from index 2 on reads 4 higher.
void MemoLineCuts::ShiftFrom(std::size_t from, long delta) {
  if (delta == 0 || from >= breaks_.size()) return;
  if (step_ == 0) {
    step_from_ = from;
  } else if (from > step_from_) {
    for (std::size_t i = step_from_; i < from; ++i) breaks_[i] += step_;
    step_from_ = from;
  } else if (from < step_from_) {
    for (std::size_t i = from; i < step_from_; ++i) breaks_[i] -= step_;
    step_from_ = from;
  }
  step_ += delta;
}

void MemoLineCuts::Inserted(long display, long length, const std::vector<long>& breaks) {
  // A break at `display` itself is not counted here, so it moves along with those after it.
  const std::size_t at = BreaksBefore(display);
  ShiftFrom(at, length);
  if (breaks.empty()) return;
  // Stored as the breaks from `at` on are: less the step when they are past it.
  const long stored = at >= step_from_ ? step_ : 0;
  std::vector<long> added(breaks.size());
  std::ranges::transform(breaks, added.begin(),
                         [&](long offset) { return display + offset - stored; });
  breaks_.insert(breaks_.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
  if (at < step_from_) step_from_ += breaks.size();
}

std::vector<long> MemoLineCuts::Removed(long display, long length) {
  const std::size_t first = BreaksBefore(display);
  const std::size_t last = BreaksBefore(display + length);
  std::vector<long> gone;
  gone.reserve(last - first);
  // The offsets are read before the erase, since Break(i) depends on the index.
  for (std::size_t i = first; i < last; ++i) gone.push_back(Break(i) - display);
  if (last > first) {
    breaks_.erase(breaks_.begin() + static_cast<std::ptrdiff_t>(first),
                  breaks_.begin() + static_cast<std::ptrdiff_t>(last));
    // The remaining breaks must keep the shift they had: with breaks 2 to 4 gone, a step from
    // index 6 now starts at 3, and one from index 3 starts at 2.
    if (step_from_ >= last) {
      step_from_ -= last - first;
    } else if (step_from_ > first) {
      step_from_ = first;
    }
  }
  // After the erase `first` is the index of the first break past the removed bytes, so the shift
  // has to come last.
  ShiftFrom(first, -length);
  return gone;
}

void MemoLineCuts::Clear() {
  breaks_.clear();
  step_from_ = 0;
  step_ = 0;
}

void MemoLineCuts::AppendText(std::string_view bytes, long display, std::string& out) const {
  const long end = display + static_cast<long>(bytes.size());
  std::size_t done = 0;
  // A break is one byte, so copying resumes just past it: eight bytes from display 10 with a break
  // at 13 give bytes 0 to 2 and 4 to 7.
  for (std::size_t i = BreaksBefore(display); i < breaks_.size() && Break(i) < end; ++i) {
    const auto at = static_cast<std::size_t>(Break(i) - display);
    out.append(bytes.substr(done, at - done));
    done = at + 1;
  }
  out.append(bytes.substr(done));
}

}  // namespace mutatesto
