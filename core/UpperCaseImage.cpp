// SPDX-License-Identifier: GPL-3.0-or-later
// The upper-case image of a text for each kind of character set.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "CharacterSet.h"
#include "LargeBuffer.h"
#include "Utf8Sequence.h"
#include "VectorScan.h"
#include "WideCaseMap.h"

namespace mutatesto {
namespace {

// Upper-cases whole blocks of plain ASCII ('a'..'z' to 'A'..'Z') from the start of `in`,
// stopping before the first block that holds a byte above 0x7F. Returns the bytes done.
std::size_t UpperAsciiBlocks(const unsigned char* in, std::size_t size, unsigned char* out) {
  std::size_t done = 0;
  for (; done + kAsciiBlock <= size; done += kAsciiBlock) {
    if (HighBytes(in + done) != 0) break;
    UpperAsciiLetters(in + done, out + done);
  }
  return done;
}

// Runs `step` (which handles one character at `i` and returns the next position) over
// the text, letting runs of plain ASCII go through the block path when `ascii_blocks`.
template <typename Step>
void ForEachCharacter(const unsigned char* in, std::size_t size, unsigned char* out,
                      bool ascii_blocks, Step step) {
  std::size_t i = 0;
  while (i < size) {
    if (ascii_blocks) {
      i += UpperAsciiBlocks(in + i, size - i, out + i);
      if (i >= size) break;
    }
    // At most one block one character at a time, then back to the block path.
    const std::size_t stop = ascii_blocks ? std::min(size, i + kAsciiBlock) : size;
    while (i < stop) i = step(i);
  }
}

// For texts whose characters beyond ASCII are made of bytes above 0x7F only (UTF-8 and
// single-byte sets): every block takes the ASCII step, then `high_step` handles each
// character that begins with a byte above 0x7F in it, writing all its bytes and returning
// where the next character begins. A character may run into the next block; the bytes it
// wrote there are put back after that block's ASCII step has copied over them.
template <typename HighStep>
void UpperBlocksThenHighCharacters(const unsigned char* in, std::size_t size, unsigned char* out,
                                   HighStep high_step) {
  std::size_t i = 0;
  std::size_t handled_to = 0;  // bytes before this were written by high_step
  unsigned char carried[4];
  for (; i + kAsciiBlock <= size; i += kAsciiBlock) {
    std::uint32_t high = HighBytes(in + i);
    UpperAsciiLetters(in + i, out + i);
    if (handled_to > i) {
      const std::size_t carry = handled_to - i;
      std::memcpy(out + i, carried, carry);
      high &= ~((1u << carry) - 1);
    }
    while (high != 0) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(high));
      handled_to = high_step(at);
      const std::size_t block_end = i + kAsciiBlock;
      if (handled_to >= block_end) {
        std::memcpy(carried, out + block_end, handled_to - block_end);
        break;
      }
      high &= ~((1u << (handled_to - i)) - 1);
    }
  }
  for (i = std::max(i, handled_to); i < size;) {
    if (in[i] < 0x80) {
      const unsigned char c = in[i];
      out[i] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
      ++i;
    } else {
      i = high_step(i);
    }
  }
}

char32_t AstralUpper(const CharacterSet::WideCaseMap& map, char32_t code_point) {
  const auto& pairs = map.upper_astral;
  const auto found = std::lower_bound(
      pairs.begin(), pairs.end(), code_point,
      [](const std::pair<char32_t, char32_t>& pair, char32_t value) { return pair.first < value; });
  return found != pairs.end() && found->first == code_point ? found->second : code_point;
}

}  // namespace

std::string CharacterSet::UpperCaseImage(std::string_view text) const {
  std::string image = CopyOf(text);
  WriteUpperCaseImage(image, image.data());
  return image;
}

void CharacterSet::WriteUpperCaseImage(std::string_view text, char* out) const {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  auto* image = reinterpret_cast<unsigned char*>(out);
  switch (kind_) {
    case Kind::Utf8:
      WriteUtf8Image(in, text.size(), image);
      break;
    case Kind::SingleByte:
      WriteSingleByteImage(in, text.size(), image);
      break;
    case Kind::DoubleByte:
      if (has_lead_bytes_) {
        WriteDoubleByteImage(in, text.size(), image);
      } else {
        WriteSingleByteImage(in, text.size(), image);
      }
      break;
  }
}

void CharacterSet::WriteSingleByteImage(const unsigned char* in, std::size_t size,
                                        unsigned char* out) const {
  if (plain_ascii_upper_) {
    UpperBlocksThenHighCharacters(in, size, out, [&](std::size_t i) {
      out[i] = upper_[in[i]];
      return i + 1;
    });
    return;
  }
  for (std::size_t i = 0; i < size; ++i) out[i] = upper_[in[i]];
}

void CharacterSet::WriteUtf8Image(const unsigned char* in, std::size_t size,
                                  unsigned char* out) const {
  const WideCaseMap* map = wide_upper_.get();
  const auto step = [&](std::size_t i) {
    const unsigned char lead = in[i];
    if (lead < 0x80) {
      out[i] = upper_[lead];
      return i + 1;
    }
    if (map != nullptr && lead >= 0xC2 && lead <= 0xDF && i + 1 < size &&
        utf8::IsContinuation(in[i + 1])) {
      // Two-byte characters (accented Latin letters among them) are the common case.
      const char32_t upper = map->upper16[utf8::Decode(in + i, 2)];
      out[i] = static_cast<unsigned char>(0xC0 | (upper >> 6));
      out[i + 1] = static_cast<unsigned char>(0x80 | (upper & 0x3F));
      return i + 2;
    }
    const std::size_t length = utf8::WellFormedLength(in + i, size - i);
    if (length == 0 || map == nullptr) {
      // Malformed bytes are left as they are, one at a time.
      out[i] = lead;
      return i + 1;
    }
    const char32_t code_point = utf8::Decode(in + i, length);
    const char32_t upper = length < 4 ? map->upper16[code_point] : AstralUpper(*map, code_point);
    if (upper != code_point) {
      utf8::Encode(upper, length, out + i);
    } else if (out != in) {
      std::memcpy(out + i, in + i, length);
    }
    return i + length;
  };
  if (plain_ascii_upper_) {
    UpperBlocksThenHighCharacters(in, size, out, step);
  } else {
    for (std::size_t i = 0; i < size;) i = step(i);
  }
}

void CharacterSet::WriteDoubleByteImage(const unsigned char* in, std::size_t size,
                                        unsigned char* out) const {
  const WideCaseMap* map = wide_upper_.get();
  ForEachCharacter(in, size, out, plain_ascii_upper_, [&](std::size_t i) {
    const unsigned char lead = in[i];
    if (!lead_bytes_[lead] || i + 1 == size) {
      out[i] = upper_[lead];
      return i + 1;
    }
    // A two-byte character stays itself, or becomes its two-byte upper-case form.
    const unsigned code = static_cast<unsigned>(lead) << 8 | in[i + 1];
    const unsigned upper = map != nullptr ? map->upper16[code] : code;
    out[i] = static_cast<unsigned char>(upper >> 8);
    out[i + 1] = static_cast<unsigned char>(upper & 0xFF);
    return i + 2;
  });
}

}  // namespace mutatesto
