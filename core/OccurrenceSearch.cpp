#include "OccurrenceSearch.h"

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

std::size_t OccurrenceFinder::CountAll() {
  std::size_t count = 0;
  for (std::size_t found = Next(0); found != kNoOccurrence; found = Next(found + needle_size_)) {
    ++count;
  }
  return count;
}

std::size_t OccurrenceFinder::NextExact(std::size_t from) const {
  if (needle_size_ == 0 || needle_size_ > hay_size_) return kNoOccurrence;
  const std::size_t last_start = hay_size_ - needle_size_;
  if (from > last_start) return kNoOccurrence;
  if (needle_size_ == 1) {
    const void* found = std::memchr(hay_ + from, needle_[0], hay_size_ - from);
    return found != nullptr
               ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - hay_)
               : kNoOccurrence;
  }
  return NextExactLong(from, last_start);
}

bool OccurrenceFinder::MiddleMatches(std::size_t start) const {
  return needle_size_ <= 2 || std::memcmp(hay_ + start + 1, needle_ + 1, needle_size_ - 2) == 0;
}

namespace {

// The filters look at a block of candidate positions at a time and keep those where the
// needle's first and last byte stand, before the bytes between are compared. They give the
// first match, or kNoOccurrence and the position where fewer than a block was left.
struct FilterResult {
  std::size_t found;
  std::size_t resume;
};

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MUTATESTO_HAVE_AVX2_PATH 1
template <typename Middle>
__attribute__((target("avx2"))) FilterResult FilterAvx2(const unsigned char* hay, std::size_t from,
                                                        std::size_t last_start, unsigned char first,
                                                        unsigned char last, std::size_t needle_size,
                                                        Middle middle_matches) {
  const __m256i first_block = _mm256_set1_epi8(static_cast<char>(first));
  const __m256i last_block = _mm256_set1_epi8(static_cast<char>(last));
  std::size_t start = from;
  for (; start + 32 <= last_start + 1; start += 32) {
    const __m256i heads = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + start));
    const __m256i tails =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + start + needle_size - 1));
    auto mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(
        _mm256_cmpeq_epi8(heads, first_block), _mm256_cmpeq_epi8(tails, last_block))));
    while (mask != 0) {
      const std::size_t candidate = start + static_cast<std::size_t>(__builtin_ctz(mask));
      if (middle_matches(candidate)) return {candidate, start};
      mask &= mask - 1;
    }
  }
  return {kNoOccurrence, start};
}
#endif

#if defined(__SSE2__)
template <typename Middle>
FilterResult FilterSse2(const unsigned char* hay, std::size_t from, std::size_t last_start,
                        unsigned char first, unsigned char last, std::size_t needle_size,
                        Middle middle_matches) {
  const __m128i first_block = _mm_set1_epi8(static_cast<char>(first));
  const __m128i last_block = _mm_set1_epi8(static_cast<char>(last));
  std::size_t start = from;
  for (; start + 16 <= last_start + 1; start += 16) {
    const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + start));
    const __m128i tails =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + start + needle_size - 1));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(heads, first_block), _mm_cmpeq_epi8(tails, last_block))));
    while (mask != 0) {
      const std::size_t candidate = start + static_cast<std::size_t>(__builtin_ctz(mask));
      if (middle_matches(candidate)) return {candidate, start};
      mask &= mask - 1;
    }
  }
  return {kNoOccurrence, start};
}
#endif

bool CpuHasAvx2() {
#if defined(MUTATESTO_HAVE_AVX2_PATH)
  static const bool has_avx2 = __builtin_cpu_supports("avx2");
  return has_avx2;
#else
  return false;
#endif
}

}  // namespace

std::size_t OccurrenceFinder::NextExactLong(std::size_t from, std::size_t last_start) const {
  const unsigned char first = needle_[0];
  const unsigned char last = needle_[needle_size_ - 1];
  const auto middle_matches = [this](std::size_t candidate) { return MiddleMatches(candidate); };
  std::size_t start = from;
#if defined(MUTATESTO_HAVE_AVX2_PATH)
  if (CpuHasAvx2()) {
    const auto result =
        FilterAvx2(hay_, start, last_start, first, last, needle_size_, middle_matches);
    if (result.found != kNoOccurrence) return result.found;
    start = result.resume;
  }
#endif
#if defined(__SSE2__)
  const auto result =
      FilterSse2(hay_, start, last_start, first, last, needle_size_, middle_matches);
  if (result.found != kNoOccurrence) return result.found;
  start = result.resume;
#endif
  for (; start <= last_start; ++start) {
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
