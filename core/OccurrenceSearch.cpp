#include "OccurrenceSearch.h"

#include <cstring>

#include "Utf8Sequence.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mutatesto {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The first position at or after `from` where the needle's bytes stand exactly, or kNone.
// Needles of two bytes or more are filtered on their first and last byte, sixteen
// positions at a time, before the bytes between are compared.
class ExactMatcher final {
 public:
  ExactMatcher(std::string_view haystack, std::string_view needle)
      : hay_(reinterpret_cast<const unsigned char*>(haystack.data())),
        hay_size_(haystack.size()),
        needle_(reinterpret_cast<const unsigned char*>(needle.data())),
        needle_size_(needle.size()) {}

  [[nodiscard]] std::size_t Find(std::size_t from) const {
    if (needle_size_ == 0 || needle_size_ > hay_size_) return kNone;
    const std::size_t last_start = hay_size_ - needle_size_;
    if (from > last_start) return kNone;
    if (needle_size_ == 1) {
      const void* found = std::memchr(hay_ + from, needle_[0], hay_size_ - from);
      return found != nullptr ? static_cast<const unsigned char*>(found) - hay_ : kNone;
    }
    return FindLong(from, last_start);
  }

 private:
  [[nodiscard]] bool MiddleMatches(std::size_t start) const {
    return std::memcmp(hay_ + start + 1, needle_ + 1, needle_size_ - 2) == 0;
  }

  [[nodiscard]] std::size_t FindLong(std::size_t from, std::size_t last_start) const {
    const unsigned char first = needle_[0];
    const unsigned char last = needle_[needle_size_ - 1];
    std::size_t start = from;
#if defined(__SSE2__)
    const __m128i first_block = _mm_set1_epi8(static_cast<char>(first));
    const __m128i last_block = _mm_set1_epi8(static_cast<char>(last));
    for (; start + 16 <= last_start + 1; start += 16) {
      const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay_ + start));
      const __m128i tails =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay_ + start + needle_size_ - 1));
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_and_si128(_mm_cmpeq_epi8(heads, first_block), _mm_cmpeq_epi8(tails, last_block))));
      while (mask != 0) {
        const std::size_t candidate = start + static_cast<std::size_t>(__builtin_ctz(mask));
        if (MiddleMatches(candidate)) return candidate;
        mask &= mask - 1;
      }
    }
#endif
    for (; start <= last_start; ++start) {
      if (hay_[start] == first && hay_[start + needle_size_ - 1] == last && MiddleMatches(start)) {
        return start;
      }
    }
    return kNone;
  }

  const unsigned char* hay_;
  std::size_t hay_size_;
  const unsigned char* needle_;
  std::size_t needle_size_;
};

// Decides whether a candidate begins inside a character, looking only at the bytes of
// the search text, which starts at `from`.
class CharacterStartRule final {
 public:
  CharacterStartRule(std::string_view haystack, std::string_view needle,
                     const CharacterSet& charset)
      : hay_(reinterpret_cast<const unsigned char*>(haystack.data())),
        hay_size_(haystack.size()),
        charset_(charset) {
    if (charset.HasLeadBytes()) {
      kind_ = Check::LeadBytes;
    } else if (charset.kind() == CharacterSet::Kind::Utf8 && !needle.empty() &&
               utf8::IsContinuation(static_cast<unsigned char>(needle[0]))) {
      // Only a needle that itself starts with a continuation byte can meet one.
      kind_ = Check::Utf8;
    }
  }

  [[nodiscard]] bool PassesEverything() const { return kind_ == Check::None; }

  // A new search text starts at `from`.
  void Restart(std::size_t from) {
    from_ = from;
    known_start_ = from;
  }

  // Candidates must come in increasing order after Restart.
  [[nodiscard]] bool BeginsInsideCharacter(std::size_t candidate) {
    return kind_ == Check::LeadBytes ? AfterOddLeadBytes(candidate) : InsideUtf8Sequence(candidate);
  }

 private:
  enum class Check { None, Utf8, LeadBytes };

  bool AfterOddLeadBytes(std::size_t candidate) {
    // Count the lead bytes right before the candidate. `known_start_` is a position known
    // to begin a character, so a run that reaches it has the parity of its length there.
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

  [[nodiscard]] bool InsideUtf8Sequence(std::size_t candidate) const {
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

  const unsigned char* hay_;
  std::size_t hay_size_;
  const CharacterSet& charset_;
  Check kind_ = Check::None;
  std::size_t from_ = 0;
  std::size_t known_start_ = 0;
};

}  // namespace

void FindOccurrences(std::string_view haystack, std::string_view needle,
                     const CharacterSet& charset, bool all, std::vector<std::size_t>& positions) {
  positions.clear();
  if (needle.empty()) return;
  const ExactMatcher matcher(haystack, needle);
  CharacterStartRule rule(haystack, needle, charset);
  std::size_t from = 0;
  if (rule.PassesEverything()) {
    for (std::size_t found = matcher.Find(from); found != kNone; found = matcher.Find(from)) {
      positions.push_back(found);
      if (!all) return;
      from = found + needle.size();
    }
    return;
  }
  rule.Restart(from);
  std::size_t candidate = matcher.Find(from);
  while (candidate != kNone) {
    if (rule.BeginsInsideCharacter(candidate)) {
      candidate = matcher.Find(candidate + 1);
      continue;
    }
    positions.push_back(candidate);
    if (!all) return;
    from = candidate + needle.size();
    rule.Restart(from);
    candidate = matcher.Find(from);
  }
}

}  // namespace mutatesto
