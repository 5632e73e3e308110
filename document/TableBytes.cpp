// SPDX-License-Identifier: GPL-3.0-or-later
#include "TableBytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "TableFile.h"

namespace mutatesto {
namespace {

enum class WideText { None, Utf16, Utf32 };

// The units of `bytes`, `width` bytes each in one byte order, look like the text of a table:
// some unit is a tab, a line end, a comma or a semicolon; none is zero or beyond Unicode;
// in 16 bits, a third or more are ASCII (a zero byte next to an ASCII one in ordinary
// bytes seldom makes that).
bool LooksLikeUnits(std::string_view bytes, std::size_t width, bool little_endian) {
  const std::size_t units = bytes.size() / width;
  std::size_t ascii = 0;
  bool separator = false;
  for (std::size_t unit = 0; unit < units; ++unit) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      const std::size_t at = unit * width + (little_endian ? width - 1 - i : i);
      value = value << 8 | static_cast<unsigned char>(bytes[at]);
    }
    if (value == 0 || value > 0x10FFFF) return false;
    if (value < 0x80) ++ascii;
    separator = separator || value == '\t' || value == '\n' || value == '\r' || value == ',' ||
                value == ';';
  }
  return separator && (width == 4 || ascii * 3 >= units);
}

WideText WideTextOf(std::string_view content) {
  if (content.starts_with(std::string_view("\xFF\xFE\0\0", 4)) ||
      content.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
    return WideText::Utf32;
  }
  if (content.starts_with("\xFF\xFE") || content.starts_with("\xFE\xFF")) return WideText::Utf16;
  const std::string_view start = content.substr(0, 4096);
  for (const bool little_endian : {true, false}) {
    if (LooksLikeUnits(start, 4, little_endian)) return WideText::Utf32;
  }
  for (const bool little_endian : {true, false}) {
    if (LooksLikeUnits(start, 2, little_endian)) return WideText::Utf16;
  }
  return WideText::None;
}

std::string Hex(unsigned char byte) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", byte);
  return hex;
}

}  // namespace

void CheckTableBytes(std::string_view content, const CharacterSet& charset,
                     const std::string& name) {
  const std::size_t zero = content.find('\0');
  const std::size_t invalid = charset.FirstInvalidByte(content);
  const std::size_t fault = std::min(zero, invalid);
  if (fault == std::string_view::npos) return;
  const bool utf8 = charset.kind() == CharacterSet::Kind::Utf8;
  const std::string save = utf8 ? "save it as UTF-8" : "save it in the locale's character set";
  switch (WideTextOf(content)) {
    case WideText::Utf32:
      throw TableError(name, 1, "looks like UTF-32: " + save);
    case WideText::Utf16:
      throw TableError(name, 1, "looks like UTF-16: " + save);
    case WideText::None:
      break;
  }
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(content.begin(), content.begin() + fault, '\n'));
  if (fault == zero) throw TableError(name, line, "a zero byte (a table holds only text)");
  const std::string byte = Hex(static_cast<unsigned char>(content[fault]));
  if (utf8) throw TableError(name, line, "not valid UTF-8 (byte " + byte + "): save it as UTF-8");
  throw TableError(
      name, line,
      "not valid in the locale's character set (lead byte " + byte + " without its second byte)");
}

}  // namespace mutatesto
