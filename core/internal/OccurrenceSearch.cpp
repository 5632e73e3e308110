#include "OccurrenceSearch.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "Utf8Sequence.h"

namespace mutatesto {

OccurrenceFinder::OccurrenceFinder(std::string_view haystack, std::string_view needle,
                                   const CharacterSet& charset)
    : hay_(reinterpret_cast<const unsigned char*>(haystack.data())),
      hay_size_(haystack.size()),
      needle_(reinterpret_cast<const unsigned char*>(needle.data())),
      needle_size_(needle.size()),
      charset_(charset),
      filter_(ChosenCandidateFilter()) {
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
  return ForEachBatch(*this, needle_size_, true, [](std::span<const std::size_t>) {});
}

bool OccurrenceFinder::MiddleMatches(std::size_t start) const {
  return needle_size_ <= 2 || std::memcmp(hay_ + start + 1, needle_ + 1, needle_size_ - 2) == 0;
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

// Candidates are filtered on the needle's first and last byte a block at a time, before the
// bytes between are compared. The block where the last match was found is kept, so that
// with matches close together each one costs a few instructions and no new scan.
std::size_t OccurrenceFinder::NextExact(std::size_t from) {
  if (needle_size_ == 0 || needle_size_ > hay_size_) return kNoOccurrence;
  const std::size_t last_start = hay_size_ - needle_size_;
  if (from > last_start) return kNoOccurrence;
  if (kept_.mask != 0 && from >= kept_.start && from - kept_.start < kept_.width) {
    const std::uint32_t before_from = (std::uint32_t{1} << (from - kept_.start)) - 1;
    const std::size_t found = FirstMatchIn({kept_.start, kept_.mask & ~before_from, kept_.width});
    if (found != kNoOccurrence) return found;
    from = kept_.start + kept_.width;
  }
  kept_.mask = 0;
  for (;;) {
    const CandidateBlock block = NextBlock(from, last_start);
    if (block.mask == 0) {
      from = block.start;
      break;
    }
    const std::size_t found = FirstMatchIn(block);
    if (found != kNoOccurrence) return found;
    from = block.start + block.width;
  }
  const unsigned char first = needle_[0];
  const unsigned char last = needle_[needle_size_ - 1];
  for (std::size_t start = from; start <= last_start; ++start) {
    if (hay_[start] == first && hay_[start + needle_size_ - 1] == last && MiddleMatches(start)) {
      return start;
    }
  }
  return kNoOccurrence;
}

std::size_t OccurrenceFinder::FirstMatchIn(CandidateBlock block) {
  for (std::uint32_t mask = block.mask; mask != 0; mask &= mask - 1) {
    const std::size_t candidate = block.start + static_cast<std::size_t>(std::countr_zero(mask));
    if (MiddleMatches(candidate)) {
      kept_ = {block.start, mask, block.width};
      return candidate;
    }
  }
  return kNoOccurrence;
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
