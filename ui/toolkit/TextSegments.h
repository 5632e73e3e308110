// SPDX-License-Identifier: GPL-3.0-or-later
// Words and sentences within a piece of the memo's text.
#pragma once

#include <QString>
#include <array>
#include <span>
#include <vector>

namespace mutatesto {

// The classes the text component puts characters in when it moves by words.
enum class CharClass : unsigned char { kSpace, kNewLine, kWord, kPunctuation };

// The class of each byte value, as the component's word, whitespace and punctuation lists
// have it; a byte in none of them is a line end.
using ByteClasses = std::array<CharClass, 256>;

// The class of a character: code points below 0x80, and every byte of a single-byte text, by
// `bytes`; other characters of a UTF-8 text by their Unicode category, as the component does
// (letters, digits and marks are word characters, punctuation and symbols punctuation, line
// and paragraph separators line ends, anything else space).
[[nodiscard]] CharClass ClassOf(char32_t code, bool utf8, const ByteClasses& bytes);

// Characters [start, end) of a piece; start < 0 when there is none.
struct Segment {
  int start = -1;
  int end = -1;
  [[nodiscard]] bool Found() const { return start >= 0; }
};

// The word at character `index` (0..size) as the component reads it: the run of word
// characters that holds the character at `index` or ends just before it; otherwise the last
// word that ends before `index`; none when the piece has no word before it.
[[nodiscard]] Segment WordAt(std::span<const CharClass> classes, int index);
// The last run of word characters that ends at or before `index`.
[[nodiscard]] Segment WordEndingBy(std::span<const CharClass> classes, int index);
// The first run of word characters that starts at or after `index`.
[[nodiscard]] Segment WordStartingFrom(std::span<const CharClass> classes, int index);

// Where the sentences of `text` begin, in characters (a surrogate pair is one): 0 first, the
// number of characters last; a single {0} for an empty text.
[[nodiscard]] std::vector<int> SentenceBounds(const QString& text);

}  // namespace mutatesto
