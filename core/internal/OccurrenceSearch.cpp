// SPDX-License-Identifier: GPL-3.0-or-later
#include "OccurrenceSearch.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "Utf8Sequence.h"

namespace mutatesto {
namespace {

// Middle bytes compared before a failing candidate counts against the budget.
constexpr std::size_t kCheapComparison = 16;
// Bytes that failed candidates may cost before filtering is given up: this much, and so
// much more for each byte of text passed.
constexpr std::size_t kBudgetBase = 64 * 1024;
constexpr std::size_t kBudgetPerByte = 8;

}  // namespace

OccurrenceFinder::OccurrenceFinder(std::string_view haystack, std::string_view needle,
                                   const CharacterSet& charset, InstructionSet set)
    : hay_(reinterpret_cast<const unsigned char*>(haystack.data())),
      hay_size_(haystack.size()),
      needle_(reinterpret_cast<const unsigned char*>(needle.data())),
      needle_size_(needle.size()),
      charset_(charset),
      filter_(CandidateFilterOf(set)) {
  if (charset.HasLeadBytes()) {
    check_ = StartCheck::LeadBytes;
  } else if (charset.kind() == CharacterSet::Kind::Utf8 && !needle.empty() &&
             utf8::IsContinuation(needle_[0])) {
    // Only a needle that itself starts with a continuation byte can meet one.
    check_ = StartCheck::Utf8;
  }
}

std::size_t OccurrenceFinder::Next(std::size_t from, std::size_t scan_start) {
  if (check_ == StartCheck::None) return NextExact(scan_start);
  from_ = from;
  known_start_ = from;
  for (std::size_t candidate = NextExact(scan_start); candidate != kNoOccurrence;
       candidate = NextExact(candidate + 1)) {
    if (!BeginsInsideCharacter(candidate)) return candidate;
    ChargeFailedCandidate(candidate);
  }
  return kNoOccurrence;
}

std::size_t OccurrenceFinder::NextBatch(std::size_t from, std::size_t* found,
                                        std::size_t capacity) {
  return FillBatch([this](std::size_t at) { return Next(at); }, needle_size_, from, found,
                   capacity);
}

std::size_t OccurrenceFinder::CountAll() {
  if (needle_size_ == 1 && check_ == StartCheck::None) return CountByte();
  return ForEachBatch(*this, needle_size_, Occurrences::All, [](std::span<const std::size_t>) {});
}

CandidateBlock OccurrenceFinder::NextBlock(std::size_t from, std::size_t last_start) const {
  return filter_(hay_, from, last_start, needle_[0], needle_[needle_size_ - 1], needle_size_);
}

// A one-byte needle cannot overlap itself: every candidate is an occurrence.
std::size_t OccurrenceFinder::CountByte() const {
  if (hay_size_ == 0) return 0;
  const std::size_t last_start = hay_size_ - 1;
  std::size_t count = 0;
  std::size_t from = 0;
  for (;;) {
    const CandidateBlock block = NextBlock(from, last_start);
    if (block.mask == 0) {
      from = block.start;
      break;
    }
    count += static_cast<std::size_t>(std::popcount(block.mask));
    from = block.start + block.width;
  }
  for (; from < hay_size_; ++from) count += hay_[from] == needle_[0] ? 1 : 0;
  return count;
}

inline bool OccurrenceFinder::MiddleMatches(std::size_t start) {
  if (needle_size_ <= 2) return true;
  const std::size_t middle = needle_size_ - 2;
  if (middle <= kCheapComparison) {
    return std::memcmp(hay_ + start + 1, needle_ + 1, middle) == 0;
  }
  return LongMiddleMatches(start);
}

// A near miss in ordinary text fails within the first few bytes, and at a bounded cost; only
// what fails after them counts against the budget.
bool OccurrenceFinder::LongMiddleMatches(std::size_t start) {
  const unsigned char* text = hay_ + start + 1;
  const unsigned char* needle = needle_ + 1;
  const std::size_t middle = needle_size_ - 2;
  if (std::memcmp(text, needle, kCheapComparison) != 0) return false;
  if (std::memcmp(text + kCheapComparison, needle + kCheapComparison, middle - kCheapComparison) ==
      0) {
    return true;
  }
  ChargeFailedCandidate(start);
  return false;
}

void OccurrenceFinder::ChargeFailedCandidate(std::size_t start) {
  wasted_ += needle_size_;
  if (wasted_ <= kBudgetBase + kBudgetPerByte * start || two_way_ != nullptr) return;
  two_way_ = std::make_unique<TwoWaySearch>(needle_, needle_size_);
  two_way_from_ = start + 1;
  kept_.mask = 0;
}

inline std::size_t OccurrenceFinder::FirstMatchIn(std::size_t start, std::uint32_t mask,
                                                  std::size_t width) {
  for (; mask != 0; mask &= mask - 1) {
    const std::size_t candidate = start + static_cast<std::size_t>(std::countr_zero(mask));
    if (MiddleMatches(candidate)) {
      kept_ = {start, mask, width};
      return candidate;
    }
    if (two_way_ != nullptr) break;
  }
  return kNoOccurrence;
}

// Candidates are filtered on the needle's first and last byte a block at a time, before the
// bytes between are compared. The block where the last match was found is kept, so that
// with matches close together each one costs a few instructions and no new scan. Returns
// kNoOccurrence also when it gives up filtering.
inline std::size_t OccurrenceFinder::NextFiltered(std::size_t from, std::size_t last_start) {
  if (kept_.mask != 0 && from >= kept_.start && from - kept_.start < kept_.width) {
    const std::uint32_t before_from = (std::uint32_t{1} << (from - kept_.start)) - 1;
    const std::size_t found = FirstMatchIn(kept_.start, kept_.mask & ~before_from, kept_.width);
    if (found != kNoOccurrence || two_way_ != nullptr) return found;
    from = kept_.start + kept_.width;
  }
  kept_.mask = 0;
  for (;;) {
    const CandidateBlock block = NextBlock(from, last_start);
    if (block.mask == 0) {
      from = block.start;
      break;
    }
    const std::size_t found = FirstMatchIn(block.start, block.mask, block.width);
    if (found != kNoOccurrence || two_way_ != nullptr) return found;
    from = block.start + block.width;
  }
  const unsigned char first = needle_[0];
  const unsigned char last = needle_[needle_size_ - 1];
  for (std::size_t start = from; start <= last_start; ++start) {
    if (hay_[start] == first && hay_[start + needle_size_ - 1] == last) {
      if (MiddleMatches(start)) return start;
      if (two_way_ != nullptr) break;
    }
  }
  return kNoOccurrence;
}

std::size_t OccurrenceFinder::NextExact(std::size_t from) {
  if (needle_size_ == 0 || needle_size_ > hay_size_) return kNoOccurrence;
  const std::size_t last_start = hay_size_ - needle_size_;
  if (from > last_start) return kNoOccurrence;
  if (two_way_ == nullptr) {
    const std::size_t found = NextFiltered(from, last_start);
    if (two_way_ == nullptr) return found;
    // Candidates before two_way_from_ have been looked at.
    from = std::max(from, two_way_from_);
  }
  return two_way_->Find(hay_, hay_size_, from);
}

bool OccurrenceFinder::BeginsInsideCharacter(std::size_t candidate) {
  return check_ == StartCheck::LeadBytes ? AfterOddLeadBytes(candidate)
                                         : InsideUtf8Sequence(candidate);
}

bool OccurrenceFinder::AfterOddLeadBytes(std::size_t candidate) {
  // Count the lead bytes right before the candidate. A run that reaches known_start_ has
  // the parity of its length there, since known_start_ begins a character.
  std::size_t count = 0;
  std::size_t at = candidate;
  while (at > known_start_ && charset_.IsLeadByte(hay_[at - 1])) {
    --at;
    ++count;
  }
  const bool trail = count % 2 == 1;
  // Behind a trail byte the next byte begins a character, otherwise the candidate does.
  known_start_ = trail ? candidate + 1 : candidate;
  return trail;
}

bool OccurrenceFinder::InsideUtf8Sequence(std::size_t candidate) const {
  if (!utf8::IsContinuation(hay_[candidate])) return false;
  // A well-formed sequence is at most four bytes long, so its first byte is near.
  std::size_t at = candidate;
  while (at > from_ && candidate - at < 3) {
    --at;
    if (!utf8::IsContinuation(hay_[at])) {
      return at + utf8::WellFormedLength(hay_ + at, hay_size_ - at) > candidate;
    }
  }
  return false;
}

}  // namespace mutatesto
