// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestCharsets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace mutatesto::test {

std::array<unsigned char, 256> AsciiUpperTable() {
  std::array<unsigned char, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    // Bytes from 0x80 up map to themselves, which lets both the Latin-9 and the double-byte sets
    // build on this table.
    table[byte] = static_cast<unsigned char>(byte >= 'a' && byte <= 'z' ? byte - 0x20 : byte);
  }
  return table;
}

std::array<unsigned char, 256> Latin9UpperTable() {
  std::array<unsigned char, 256> table = AsciiUpperTable();
  for (int byte = 0xE0; byte <= 0xFE; ++byte) {
    // 0xF7 is the division sign; taking 0x20 off would turn it into the multiplication sign 0xD7.
    if (byte != 0xF7) table[byte] = static_cast<unsigned char>(byte - 0x20);
  }
  // These four pairs don't lie 0x20 apart: 0xFF less 0x20 would give 0xDF, which is ß.
  table[0xA8] = 0xA6;  // š
  table[0xB8] = 0xB4;  // ž
  table[0xBD] = 0xBC;  // œ
  table[0xFF] = 0xBE;  // ÿ
  return table;
}

std::array<bool, 256> GbkLeadBytes() {
  std::array<bool, 256> lead{};
  for (int byte = 0x81; byte <= 0xFE; ++byte) lead[byte] = true;
  return lead;
}

// Some images differ in UTF-8 length: ı and ſ shrink from two bytes to one, ⱥ from three to two.
// Unlisted code points return unchanged.
char32_t SmallUpperMapping(char32_t code_point) {
  if (code_point >= U'a' && code_point <= U'z') return code_point - 0x20;
  switch (code_point) {
    case U'é':
      return U'É';
    case U'ǆ':
      return U'Ǆ';
    case 0x10428:
      return 0x10400;
    case U'ı':
      return U'I';
    case U'ſ':
      return U'S';
    case U'ⱥ':
      return U'Ⱥ';
    default:
      return code_point;
  }
}

CharacterSet Latin9Set() { return CharacterSet::SingleByte(Latin9UpperTable()); }

CharacterSet GbkLikeSet() { return CharacterSet::DoubleByte(AsciiUpperTable(), GbkLeadBytes()); }

CharacterSet Make(Set set) {
  switch (set) {
    case Set::Utf8:
      return CharacterSet::Utf8();
    case Set::Latin9:
      return Latin9Set();
    case Set::GbkLike:
      return GbkLikeSet();
    // The empty array marks no byte as a lead byte.
    case Set::DoubleByteWithoutLeadBytes:
      return CharacterSet::DoubleByte(AsciiUpperTable(), {});
  }
  return CharacterSet::Utf8();
}

std::string Repeated(std::string_view unit, std::size_t times) {
  std::string text;
  text.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += unit;
  return text;
}

// GTEST_SKIP returns from this function only, so a caller must itself return to stop its test
// body.
void MissingLocale(std::string_view what) {
  const char* required = std::getenv("MUTATESTO_REQUIRE_LOCALES");
  if (required != nullptr && std::string_view(required) == "1") {
    ADD_FAILURE() << what << "; scripts/bootstrap generates the locales the tests need";
  } else {
    GTEST_SKIP() << what;
  }
}

std::string Escaped(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    // Where char is signed, 0xC3 would otherwise be negative, fail the range test and print as
    // FFFFFFC3.
    const auto byte = static_cast<unsigned char>(c);
    // Quotes and backslashes also go out in hex, so a literal backslash can't be mistaken for an
    // escape.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '"') {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  return out + "\"";
}

}  // namespace mutatesto::test
