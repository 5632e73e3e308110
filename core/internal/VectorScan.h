// SPDX-License-Identifier: GPL-3.0-or-later
// The core's vector instructions: the search's candidate filter and the ASCII steps of the
// upper-case image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "InstructionSet.h"
#include "InternalOnly.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mutatesto {

// Candidate positions start, start + 1, ... start + width - 1, with a bit set in `mask` for
// each where the needle's first and last byte stand.
struct CandidateBlock {
  std::size_t start = 0;
  std::uint32_t mask = 0;
  std::size_t width = 0;
};

// The first block of candidate positions at or after `from` (and at most `last_start`) in
// which the needle's first byte and its last one, `needle_size - 1` bytes further on, stand
// somewhere; or mask 0 and the position from which fewer than a block of candidates is
// left, to be looked at one at a time.
using CandidateFilter = CandidateBlock (*)(const unsigned char* hay, std::size_t from,
                                           std::size_t last_start, unsigned char first,
                                           unsigned char last, std::size_t needle_size);

// The filter of `set`, or of the best set this processor has when it lacks `set`. Plain
// filters nothing: the search then looks at every position one at a time.
[[nodiscard]] CandidateFilter CandidateFilterOf(InstructionSet set);

inline constexpr std::size_t kAsciiBlock = 16;

// A bit for each of the kAsciiBlock bytes at `in` that is above 0x7F (bit i for in[i]).
[[nodiscard]] inline std::uint32_t HighBytes(const unsigned char* in) {
#if defined(__SSE2__)
  return static_cast<std::uint32_t>(
      _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))));
#else
  std::uint32_t mask = 0;
  for (std::size_t i = 0; i < kAsciiBlock; ++i) mask |= std::uint32_t{in[i] >> 7} << i;
  return mask;
#endif
}

// Writes the kAsciiBlock bytes at `in` to `out` with 'a'..'z' turned to 'A'..'Z' and every
// other byte as it is; `out` is `in` or does not overlap it.
inline void UpperAsciiLetters(const unsigned char* in, unsigned char* out) {
#if defined(__SSE2__)
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8('a' - 1)),
                                      _mm_cmplt_epi8(block, _mm_set1_epi8('z' + 1)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_sub_epi8(block, _mm_and_si128(lower, _mm_set1_epi8(0x20))));
#else
  for (std::size_t i = 0; i < kAsciiBlock; ++i) {
    const unsigned char c = in[i];
    out[i] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
  }
#endif
}

}  // namespace mutatesto
