// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImageWindowFinder.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "OccurrenceBatches.h"
#include "Utf8Sequence.h"

namespace mutatesto {
namespace {

// The character-start rule looks back this far from a candidate (a UTF-8 sequence has at
// most three bytes before its last one).
constexpr std::size_t kLookBack = 3;

}  // namespace

ImageWindowFinder::ImageWindowFinder(std::string_view text, std::string_view needle_image,
                                     const CharacterSet& charset, InstructionSet set,
                                     std::size_t window)
    : text_(text),
      needle_(needle_image),
      charset_(charset),
      set_(set),
      // Room for a needle that starts right behind the bytes kept from the window before.
      window_(std::max(window, 2 * (needle_image.size() + kLookBack) + 8)) {
  image_.reserve(window_);
}

std::size_t ImageWindowFinder::Next(std::size_t from) {
  if (needle_.empty() || needle_.size() > text_.size()) return kNoOccurrence;
  std::size_t scan_start = from;
  for (;;) {
    if (scan_start + needle_.size() <= end_) {
      // The window holds every byte the search and the character-start rule look at: the
      // rule stops at `from` or kLookBack bytes back, and the window keeps that much.
      const std::size_t window_from = from > begin_ ? from - begin_ : 0;
      if (!finder_) finder_.emplace(image_, needle_, charset_, set_);
      const std::size_t found = finder_->Next(window_from, scan_start - begin_);
      if (found != kNoOccurrence) return begin_ + found;
    }
    if (end_ == text_.size()) return kNoOccurrence;
    // Candidates up to here have been looked at; the first one not yet seen is this.
    scan_start = std::max(scan_start, end_ + 1 > needle_.size() ? end_ + 1 - needle_.size() : 0);
    Slide(std::max(from, scan_start > kLookBack ? scan_start - kLookBack : 0));
  }
}

std::size_t ImageWindowFinder::NextBatch(std::size_t from, std::size_t* found,
                                         std::size_t capacity) {
  return FillBatch([this](std::size_t at) { return Next(at); }, needle_.size(), from, found,
                   capacity);
}

std::size_t ImageWindowFinder::CountAll() {
  return ForEachBatch(*this, needle_.size(), Occurrences::All, [](std::span<const std::size_t>) {});
}

void ImageWindowFinder::Slide(std::size_t keep_from) {
  keep_from = std::clamp(keep_from, begin_, end_);
  image_.erase(0, keep_from - begin_);
  begin_ = keep_from;
  std::size_t limit = std::min(text_.size(), end_ + (window_ - image_.size()));
  if (limit < text_.size() && charset_.kind() == CharacterSet::Kind::Utf8) {
    // Stop before a character that the limit would cut: at a byte that is no continuation
    // byte, no character runs across. Four continuation bytes in a row belong to none.
    for (std::size_t back = 0; back <= kLookBack && limit - back > end_; ++back) {
      if (!utf8::IsContinuation(static_cast<unsigned char>(text_[limit - back]))) {
        limit -= back;
        break;
      }
    }
  }
  const std::size_t old_size = image_.size();
  image_.resize(old_size + (limit - end_));
  charset_.WriteUpperCaseImage(text_.substr(end_, limit - end_), image_.data() + old_size);
  end_ = limit;
  finder_.reset();
}

}  // namespace mutatesto
