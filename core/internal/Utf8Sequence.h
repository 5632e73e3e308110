// SPDX-License-Identifier: GPL-3.0-or-later
// Recognising well-formed UTF-8 sequences byte by byte.
#pragma once

#include <cstddef>

#include "InternalOnly.h"

namespace mutatesto::utf8 {

[[nodiscard]] constexpr bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length (1 to 4) of the well-formed UTF-8 sequence that starts at `p`, with `available`
// bytes readable from there, or 0 when no well-formed sequence starts there: a stray
// continuation byte, an overlong form, a surrogate, a value above U+10FFFF, or a sequence
// cut short. `available` must be at least 1.
[[nodiscard]] inline std::size_t WellFormedLength(const unsigned char* p, std::size_t available) {
  const unsigned char lead = p[0];
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char second_min = 0x80;
  unsigned char second_max = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_min = 0xA0;  // overlong below U+0800
    if (lead == 0xED) second_max = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_min = 0x90;  // overlong below U+10000
    if (lead == 0xF4) second_max = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (available < length) return 0;
  if (p[1] < second_min || p[1] > second_max) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsContinuation(p[i])) return 0;
  }
  return length;
}

// The code point of a well-formed sequence of `length` bytes.
[[nodiscard]] inline char32_t Decode(const unsigned char* p, std::size_t length) {
  switch (length) {
    case 1:
      return p[0];
    case 2:
      return (char32_t{p[0] & 0x1Fu} << 6) | (p[1] & 0x3Fu);
    case 3:
      return (char32_t{p[0] & 0x0Fu} << 12) | (char32_t{p[1] & 0x3Fu} << 6) | (p[2] & 0x3Fu);
    default:
      return (char32_t{p[0] & 0x07u} << 18) | (char32_t{p[1] & 0x3Fu} << 12) |
             (char32_t{p[2] & 0x3Fu} << 6) | (p[3] & 0x3Fu);
  }
}

// Number of bytes UTF-8 needs for `code_point`, or 0 for a surrogate or a value beyond
// U+10FFFF.
[[nodiscard]] constexpr std::size_t EncodedLength(char32_t code_point) {
  if (code_point < 0x80) return 1;
  if (code_point < 0x800) return 2;
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return 0;
  if (code_point < 0x10000) return 3;
  if (code_point <= 0x10FFFF) return 4;
  return 0;
}

// Writes the `length` bytes of `code_point` (length == EncodedLength(code_point)).
inline void Encode(char32_t code_point, std::size_t length, unsigned char* out) {
  switch (length) {
    case 1:
      out[0] = static_cast<unsigned char>(code_point);
      break;
    case 2:
      out[0] = static_cast<unsigned char>(0xC0 | (code_point >> 6));
      out[1] = static_cast<unsigned char>(0x80 | (code_point & 0x3F));
      break;
    case 3:
      out[0] = static_cast<unsigned char>(0xE0 | (code_point >> 12));
      out[1] = static_cast<unsigned char>(0x80 | ((code_point >> 6) & 0x3F));
      out[2] = static_cast<unsigned char>(0x80 | (code_point & 0x3F));
      break;
    default:
      out[0] = static_cast<unsigned char>(0xF0 | (code_point >> 18));
      out[1] = static_cast<unsigned char>(0x80 | ((code_point >> 12) & 0x3F));
      out[2] = static_cast<unsigned char>(0x80 | ((code_point >> 6) & 0x3F));
      out[3] = static_cast<unsigned char>(0x80 | (code_point & 0x3F));
      break;
  }
}

}  // namespace mutatesto::utf8
