// SPDX-License-Identifier: GPL-3.0-or-later
// Character sets the core tests build for themselves, what a test does when the machine lacks
// a locale it reads, and printing byte strings.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "CharacterSet.h"

namespace mutatesto::test {

// ISO-8859-15 upper-case table: ASCII letters, the Latin-1 letters of 0xE0..0xFE (not the
// division sign 0xF7), and the letters 0xA8, 0xB8, 0xBD and 0xFF that ISO-8859-15 moved.
std::array<unsigned char, 256> Latin9UpperTable();

// Only 'a'..'z' have an upper-case form.
std::array<unsigned char, 256> AsciiUpperTable();

// GBK's lead bytes: 0x81..0xFE.
std::array<bool, 256> GbkLeadBytes();

// A small UTF-8 upper-case mapping of our own: ASCII letters, 'é', 'ǆ' and the Deseret
// letter U+10428 map to a form of the same length; 'ı', 'ſ' and 'ⱥ' map to a form of
// another length (so they must stay as they are).
char32_t SmallUpperMapping(char32_t code_point);

CharacterSet Latin9Set();
CharacterSet GbkLikeSet();

// The sets a table of cases names in a column.
enum class Set { Utf8, Latin9, GbkLike, DoubleByteWithoutLeadBytes };
CharacterSet Make(Set set);

// Ends a test whose locale the machine lacks, saying which (`what`): a skip, or a failure when
// the environment variable MUTATESTO_REQUIRE_LOCALES is 1, as in CI, where scripts/bootstrap
// has generated them. Call it as `return MissingLocale(...);`.
void MissingLocale(std::string_view what);

// The bytes with everything outside printable ASCII written as \xNN, for failure messages.
std::string Escaped(std::string_view bytes);

// `unit` `times` times over.
std::string Repeated(std::string_view unit, std::size_t times);

}  // namespace mutatesto::test
