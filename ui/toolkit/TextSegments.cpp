// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextSegments.h"

#include <QChar>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace mutatesto {

namespace {

// Sorts characters into classes and finds words and sentences as character offsets. ClassOf
// handles one character; the word searches read a span of such classes, one per character, and
// return half-open ranges. WordAt falls back on WordEndingBy when no word touches the index.
// SentenceBounds works from the text itself, without classes.
bool IsWord(std::span<const CharClass> classes, int index) {
  return classes[static_cast<std::size_t>(index)] == CharClass::kWord;
}

}  // namespace

CharClass ClassOf(char32_t code, bool utf8, const ByteClasses& bytes) {
  // The mask keeps the table index within 0..255.
  if (!utf8 || code < 0x80) return bytes[code & 0xFF];
  switch (QChar::category(code)) {
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
      return CharClass::kNewLine;
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
      return CharClass::kWord;
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
      return CharClass::kPunctuation;
    default:
      return CharClass::kSpace;
  }
}

Segment WordAt(std::span<const CharClass> classes, int index) {
  const int size = static_cast<int>(classes.size());
  const bool on_word = index < size && IsWord(classes, index);
  if (!on_word && !(index > 0 && IsWord(classes, index - 1))) {
    return WordEndingBy(classes, index);
  }
  // In "ab cd", index 2 is the space right after a word, so the range starts as {1, 2} and grows
  // to {0, 2}.
  Segment word{on_word ? index : index - 1, on_word ? index + 1 : index};
  while (word.start > 0 && IsWord(classes, word.start - 1)) --word.start;
  while (word.end < size && IsWord(classes, word.end)) ++word.end;
  return word;
}

Segment WordEndingBy(std::span<const CharClass> classes, int index) {
  // The clamp keeps the first read inside the span. A word that runs past the index is cut there:
  // 4 in "ab cd" gives {3, 4}.
  int end = std::min(index, static_cast<int>(classes.size()));
  while (end > 0 && !IsWord(classes, end - 1)) --end;
  if (end == 0) return {};
  int start = end - 1;
  while (start > 0 && IsWord(classes, start - 1)) --start;
  return {start, end};
}

Segment WordStartingFrom(std::span<const CharClass> classes, int index) {
  const int size = static_cast<int>(classes.size());
  // An index inside a word starts the run right there: 1 in "ab cd" gives {1, 2}.
  int start = std::max(index, 0);
  while (start < size && !IsWord(classes, start)) ++start;
  if (start == size) return {};
  int end = start + 1;
  while (end < size && IsWord(classes, end)) ++end;
  return {start, end};
}

std::vector<int> SentenceBounds(const QString& text) {
  std::vector<int> bounds{0};
  QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, text);
  // The finder counts UTF-16 units; a character here is a code point.
  qsizetype unit = 0;
  int characters = 0;
  while (finder.toNextBoundary() > 0) {
    const qsizetype boundary = finder.position();
    for (; unit < boundary; ++unit) {
      // A surrogate pair counts once, at its high half, so a pair between two letters makes four
      // units but three characters.
      if (!text[unit].isLowSurrogate()) ++characters;
    }
    // Keeps the bounds strictly rising, with no second 0.
    if (characters > bounds.back()) bounds.push_back(characters);
  }
  return bounds;
}

}  // namespace mutatesto
