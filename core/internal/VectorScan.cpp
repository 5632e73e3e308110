// SPDX-License-Identifier: GPL-3.0-or-later
#include "VectorScan.h"

#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace mutatesto {
namespace {

// Narrows a substring search to positions where the needle's first and last byte both match, and
// picks the widest such filter the processor can run. Each filter returns at the first block with
// a match, so the caller compares the needle at the marked positions and calls again from further
// on. Has combines what was compiled in with what the processor reports, and both public functions
// rest on it. Nothing is cached between calls.
CandidateBlock FilterPlain(const unsigned char*, std::size_t from, std::size_t, unsigned char,
                           unsigned char, std::size_t) {
  return {from, 0, 0};
}

#if defined(__SSE2__)
// Sixteen positions at a time.
CandidateBlock FilterSse2(const unsigned char* hay, std::size_t from, std::size_t last_start,
                          unsigned char first, unsigned char last, std::size_t needle_size) {
  const __m128i first_block = _mm_set1_epi8(static_cast<char>(first));
  const __m128i last_block = _mm_set1_epi8(static_cast<char>(last));
  std::size_t start = from;
  // The bound keeps both loads inside the text: the furthest byte read is last_start + needle_size
  // - 1. With from 0 and last_start 20, one block covers 0 to 15, then 32 <= 21 fails and
  // positions 16 to 20 are left over.
  for (; start + 16 <= last_start + 1; start += 16) {
    const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + start));
    const __m128i tails =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + start + needle_size - 1));
    const auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(heads, first_block), _mm_cmpeq_epi8(tails, last_block))));
    // Bit i stands for start + i, so start 16 with mask 0b100 means position 18.
    if (mask != 0) return {start, mask, 16};
  }
  return {start, 0, 16};
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MUTATESTO_HAVE_AVX2_PATH 1
// Thirty-two positions at a time; the last few through the SSE2 filter.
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
  // A block found here has width 16, not 32, so callers must go by the returned width.
  return FilterSse2(hay, start, last_start, first, last, needle_size);
}
#endif

bool Has(InstructionSet set) {
  switch (set) {
    case InstructionSet::Plain:
      return true;
    case InstructionSet::Sse2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case InstructionSet::Avx2:
#if defined(MUTATESTO_HAVE_AVX2_PATH)
      // Being compiled in is not enough: running AVX2 code on a processor without it raises an
      // illegal instruction.
      return __builtin_cpu_supports("avx2") != 0;
#else
      return false;
#endif
    case InstructionSet::Best:
      break;
  }
  return false;
}

}  // namespace

std::vector<InstructionSet> AvailableInstructionSets() {
  std::vector<InstructionSet> sets;
  for (const InstructionSet set :
       {InstructionSet::Plain, InstructionSet::Sse2, InstructionSet::Avx2}) {
    if (Has(set)) sets.push_back(set);
  }
  return sets;
}

CandidateFilter CandidateFilterOf(InstructionSet set) {
  if (set == InstructionSet::Best || !Has(set)) {
    // Sse2 needs no check here: in a build without it the switch has no such case and falls to
    // FilterPlain.
    set = Has(InstructionSet::Avx2) ? InstructionSet::Avx2 : InstructionSet::Sse2;
  }
  switch (set) {
#if defined(MUTATESTO_HAVE_AVX2_PATH)
    case InstructionSet::Avx2:
      return FilterAvx2;
#endif
#if defined(__SSE2__)
    case InstructionSet::Sse2:
      return FilterSse2;
#endif
    default:
      return FilterPlain;
  }
}

}  // namespace mutatesto
