#include "OccurrenceSearch.h"

#include <cstdint>
#include <cstring>

#include "Utf8Sequence.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mutatesto {

OccurrenceFinder::OccurrenceFinder(std::string_view haystack, std::string_view needle,
                                   const CharacterSet& charset)
    : hay_(reinterpret_cast<const unsigned char*>(haystack.data())),
      hay_size_(haystack.size()),
      needle_(reinterpret_cast<const unsigned char*>(needle.data())),
      needle_size_(needle.size()),
      charset_(charset) {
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
  std::size_t count = 0;
  while (count < capacity) {
    const std::size_t at = Next(from);
    if (at == kNoOccurrence) break;
    found[count++] = at;
    from = at + needle_size_;
  }
  return count;
}

std::size_t OccurrenceFinder::CountAll() {
  if (needle_size_ == 1 && check_ == StartCheck::None) return CountByte();
  std::size_t count = 0;
  for (std::size_t found = Next(0); found != kNoOccurrence; found = Next(found + needle_size_)) {
    ++count;
  }
  return count;
}

bool OccurrenceFinder::MiddleMatches(std::size_t start) const {
  return needle_size_ <= 2 || std::memcmp(hay_ + start + 1, needle_ + 1, needle_size_ - 2) == 0;
}

namespace {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(MUTATESTO_NO_AVX2)
#define MUTATESTO_HAVE_AVX2_PATH 1
// The first block of 32 candidate positions from `from` in which the needle's first and
// last byte stand somewhere, with a bit for each such position; or mask 0 and the position
// where fewer than a block of candidates was left.
__attribute__((target("avx2"))) CandidateBlock FilterAvx2(const unsigned char* hay,
                                                          std::size_t from, std::size_t last_start,
                                                          unsigned char first, unsigned char last,
                                                          std::size_t needle_size) {
  const __m256i first_block = _mm256_set1_epi8(static_cast<char>(first));
  const __m256i last_block = _mm256_set1_epi8(static_cast<char>(last));
  std::size_t start = from;
  for (; start + 32 <= last_start + 1; start += 32) {
    const __m256i heads = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + start));
    const __m256i tails =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + start + needle_size - 1));
    const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(
        _mm256_cmpeq_epi8(heads, first_block), _mm256_cmpeq_epi8(tails, last_block))));
    if (mask != 0) return {start, mask, 32};
  }
  return {start, 0, 32};
}

bool CpuHasAvx2() {
  static const bool has_avx2 = __builtin_cpu_supports("avx2");
  return has_avx2;
}
#endif

#if defined(__SSE2__)
// The same sixteen positions at a time.
CandidateBlock FilterSse2(const unsigned char* hay, std::size_t from, std::size_t last_start,
                          unsigned char first, unsigned char last, std::size_t needle_size) {
  const __m128i first_block = _mm_set1_epi8(static_cast<char>(first));
  const __m128i last_block = _mm_set1_epi8(static_cast<char>(last));
  std::size_t start = from;
  for (; start + 16 <= last_start + 1; start += 16) {
    const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + start));
    const __m128i tails =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + start + needle_size - 1));
    const auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(heads, first_block), _mm_cmpeq_epi8(tails, last_block))));
    if (mask != 0) return {start, mask, 16};
  }
  return {start, 0, 16};
}
#endif

// Without -mpopcnt __builtin_popcount becomes a library call; this is a handful of
// instructions.
std::size_t BitCount(std::uint32_t bits) {
  bits = bits - ((bits >> 1) & 0x55555555u);
  bits = (bits & 0x33333333u) + ((bits >> 2) & 0x33333333u);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0Fu;
  return (bits * 0x01010101u) >> 24;
}

}  // namespace

CandidateBlock OccurrenceFinder::NextBlock(std::size_t from, std::size_t last_start) const {
  const unsigned char first = needle_[0];
  const unsigned char last = needle_[needle_size_ - 1];
#if defined(MUTATESTO_HAVE_AVX2_PATH)
  if (CpuHasAvx2()) {
    const CandidateBlock block = FilterAvx2(hay_, from, last_start, first, last, needle_size_);
    if (block.mask != 0) return block;
    from = block.start;
  }
#endif
#if defined(__SSE2__)
  return FilterSse2(hay_, from, last_start, first, last, needle_size_);
#else
  return {from, 0, 0};
#endif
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
    count += BitCount(block.mask);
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
    std::uint32_t mask = kept_.mask & ~((std::uint32_t{1} << (from - kept_.start)) - 1);
    for (; mask != 0; mask &= mask - 1) {
      const std::size_t candidate = kept_.start + static_cast<std::size_t>(__builtin_ctz(mask));
      if (MiddleMatches(candidate)) {
        kept_.mask = mask;
        return candidate;
      }
    }
    from = kept_.start + kept_.width;
  }
  kept_.mask = 0;
  for (;;) {
    const CandidateBlock block = NextBlock(from, last_start);
    if (block.mask == 0) {
      from = block.start;
      break;
    }
    for (std::uint32_t mask = block.mask; mask != 0; mask &= mask - 1) {
      const std::size_t candidate = block.start + static_cast<std::size_t>(__builtin_ctz(mask));
      if (MiddleMatches(candidate)) {
        kept_ = {block.start, mask, block.width};
        return candidate;
      }
    }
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
