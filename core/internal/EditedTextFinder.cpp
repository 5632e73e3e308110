// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditedTextFinder.h"

#include <algorithm>

#include "OccurrenceBatches.h"
#include "Utf8Sequence.h"

namespace mutatesto {
namespace {

// Without lead bytes the character-start rule looks back this far from a candidate (a
// UTF-8 sequence has at most three bytes before its last one).
constexpr std::size_t kLookBack = 3;

}  // namespace

EditedTextFinder::EditedTextFinder(const EditedText& text, std::string_view needle, Case match,
                                   const CharacterSet& charset, const std::function<bool()>* stop,
                                   std::size_t window, FinderWindow* buffers)
    : text_(text),
      needle_(needle),
      match_(match),
      charset_(charset),
      stop_(stop != nullptr && *stop ? stop : nullptr),
      // Room for a needle that starts right behind the bytes kept from the window before.
      window_(std::max(window, 2 * (needle.size() + kLookBack) + 8)),
      size_(text.Size()),
      raw_(buffers != nullptr ? buffers->raw : own_buffers_.raw),
      image_(buffers != nullptr ? buffers->image : own_buffers_.image) {
  raw_.clear();
  image_.clear();
}

std::size_t EditedTextFinder::Next(std::size_t from) {
  const std::size_t needle_size = needle_.size();
  if (stopped_ || needle_size == 0 || needle_size > size_) return kNoOccurrence;
  const bool lead_bytes = charset_.HasLeadBytes();
  if (lead_bytes && from != walk_from_) {
    walk_from_ = from;
    walk_at_ = from;
  }
  std::size_t scan_start = from;
  for (;;) {
    if (scan_start + needle_size <= end_) {
      std::size_t window_from = std::max(from, begin_);
      if (lead_bytes) {
        WalkCharacters(scan_start);
        window_from = walk_at_;
      }
      if (!finder_) finder_.emplace(match_ == Case::Ignore ? image_ : raw_, needle_, charset_);
      const std::size_t found = finder_->Next(window_from - begin_, scan_start - begin_);
      if (found != kNoOccurrence) return begin_ + found;
    }
    if (end_ == size_) return kNoOccurrence;
    // Candidates up to here have been looked at; the first one not yet seen is this.
    scan_start = std::max(scan_start, end_ + 1 > needle_size ? end_ + 1 - needle_size : 0);
    std::size_t keep_from = std::max(from, scan_start > kLookBack ? scan_start - kLookBack : 0);
    if (lead_bytes) {
      WalkCharacters(std::min(scan_start, end_));
      keep_from = walk_at_;
    }
    if (stop_ != nullptr && (*stop_)()) {
      stopped_ = true;
      return kNoOccurrence;
    }
    Slide(keep_from);
  }
}

void EditedTextFinder::WalkCharacters(std::size_t target) {
  // A lead byte and the byte after it are one character: counted this way from where the
  // search resumed, a byte begins a character exactly when an even number of lead bytes
  // stand right before it.
  while (walk_at_ < target) {
    const std::size_t step = charset_.IsLeadByte(SearchedByte(walk_at_)) ? 2 : 1;
    if (walk_at_ + step > target) break;
    walk_at_ += step;
  }
}

void EditedTextFinder::Slide(std::size_t keep_from) {
  keep_from = std::clamp(keep_from, begin_, end_);
  raw_.erase(0, keep_from - begin_);
  if (match_ == Case::Ignore) image_.erase(0, keep_from - begin_);
  begin_ = keep_from;
  std::size_t limit = std::min(size_, end_ + (window_ - raw_.size()));
  const std::size_t old_size = raw_.size();
  // One byte more than the window takes, to see whether the limit cuts a character.
  text_.AppendBytes(end_, std::min(size_, limit + 1), raw_);
  const auto byte_at = [&](std::size_t at) {
    return static_cast<unsigned char>(raw_[at - begin_]);
  };
  if (limit < size_ && charset_.HasLeadBytes() && match_ == Case::Ignore) {
    // The image pairs a lead byte with the byte after it counting from the start of the
    // text, and end_ begins such a pair: take in the pair the limit would cut. (The search
    // counts pairs from where it resumed, and needs no cut.)
    std::size_t at = end_;
    while (at < limit) at += charset_.IsLeadByte(byte_at(at)) && at + 1 < size_ ? 2 : 1;
    limit = at;
  } else if (limit < size_ && charset_.kind() == CharacterSet::Kind::Utf8) {
    // Stop before a character that the limit would cut, for its image and for the search,
    // which tells a sequence by its bytes on both sides of a candidate: at a byte that is no
    // continuation byte, no character runs across. Four continuation bytes in a row belong
    // to none.
    for (std::size_t back = 0; back <= kLookBack && limit - back > end_; ++back) {
      if (!utf8::IsContinuation(byte_at(limit - back))) {
        limit -= back;
        break;
      }
    }
  }
  raw_.resize(limit - begin_);
  if (match_ == Case::Ignore) {
    image_.resize(raw_.size());
    charset_.WriteUpperCaseImage(std::string_view(raw_).substr(old_size), image_.data() + old_size);
  }
  end_ = limit;
  finder_.reset();
}

}  // namespace mutatesto
