// SPDX-License-Identifier: GPL-3.0-or-later
#include "MemoCharacters.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "LinePieceLimit.h"

namespace mutatesto {

namespace {

bool IsTrail(unsigned char byte) { return byte >= 0x80 && byte < 0xC0; }

struct Step {
  std::size_t length;
  bool valid;
};

// The character at `s`, with `available` bytes readable there (at least one), stepped as the
// component's line index steps it.
Step Utf8Step(const unsigned char* s, std::size_t available) {
  const unsigned char lead = s[0];
  if (lead < 0x80) return {1, true};
  const std::size_t needed = (lead >= 0xC2 && lead <= 0xDF)   ? 2
                             : (lead >= 0xE0 && lead <= 0xEF) ? 3
                             : (lead >= 0xF0 && lead <= 0xF4) ? 4
                                                              : 1;
  if (needed == 1 || needed > available || !IsTrail(s[1])) return {1, false};
  if (needed == 2) return {2, true};
  if (!IsTrail(s[2])) return {1, false};
  if (needed == 3) {
    if (lead == 0xE0 && s[1] < 0xA0) return {1, false};   // overlong
    if (lead == 0xED && s[1] >= 0xA0) return {1, false};  // a surrogate
    // U+FFFE, U+FFFF and U+FDD0..U+FDEF: marked invalid, yet one character of three bytes.
    if (lead == 0xEF && s[1] == 0xBF && s[2] >= 0xBE) return {3, false};
    if (lead == 0xEF && s[1] == 0xB7 && s[2] >= 0x90 && s[2] <= 0xAF) return {3, false};
    return {3, true};
  }
  if (!IsTrail(s[3])) return {1, false};
  // The last two code points of a plane; the component tests this before the range checks.
  if ((s[1] & 0x0F) == 0x0F && s[2] == 0xBF && s[3] >= 0xBE) return {4, false};
  if (lead == 0xF4 && s[1] > 0x8F) return {1, false};  // beyond U+10FFFF
  if (lead == 0xF0 && s[1] < 0x90) return {1, false};  // overlong
  return {4, true};
}

const unsigned char* Unsigned(std::string_view bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
}

// Whether the eight bytes at `s` are all ASCII.
bool EightAscii(const unsigned char* s) {
  std::uint64_t word = 0;
  std::memcpy(&word, s, sizeof word);
  return (word & 0x8080808080808080ULL) == 0;
}

char32_t CodePoint(const unsigned char* s, std::size_t length) {
  switch (length) {
    case 2:
      return (char32_t{s[0] & 0x1Fu} << 6) | (s[1] & 0x3Fu);
    case 3:
      return (char32_t{s[0] & 0x0Fu} << 12) | (char32_t{s[1] & 0x3Fu} << 6) | (s[2] & 0x3Fu);
    case 4:
      return (char32_t{s[0] & 0x07u} << 18) | (char32_t{s[1] & 0x3Fu} << 12) |
             (char32_t{s[2] & 0x3Fu} << 6) | (s[3] & 0x3Fu);
    default:
      return s[0];
  }
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;

// Not zero when one of the eight bytes of `word` is `byte`.
std::uint64_t ByteMarks(std::uint64_t word, unsigned char byte) {
  const std::uint64_t zeroed = word ^ (kLowBits * byte);
  return (zeroed - kLowBits) & ~zeroed & kHighBits;
}

// The sum of the eight bytes of `lanes`.
std::size_t SumOfLanes(std::uint64_t lanes) {
  const std::uint64_t pairs =
      (lanes & 0x00FF00FF00FF00FFULL) + ((lanes >> 8) & 0x00FF00FF00FF00FFULL);
  return static_cast<std::size_t>((pairs * 0x0001000100010001ULL) >> 48);
}

// The characters that start in the first `stop` bytes of `s`, which begins at a character,
// stepped as the component steps them: by the word while the text is plain UTF-8, or nothing
// (end 0) when a sequence in it is not, or is one that needs a closer look (a lead byte C0, C1,
// E0, ED or from F0 on).
CharacterRun PlainUtf8Run(const unsigned char* s, std::size_t stop) {
  std::size_t trail_count = 0;
  std::size_t at = 0;
  std::uint64_t expected = 0;  // continuation bytes due at the start of the next word
  std::uint64_t wrong = 0;     // not zero where the text needs a closer look
  while (at + 8 <= stop) {
    // The high bit of each byte: continuation bytes (10xxxxxx) counted in lanes of a byte, up
    // to 255 words at a time.
    std::uint64_t lanes = 0;
    const std::size_t lap_end = std::min(stop - 7, at + 255 * 8);
    for (; at < lap_end; at += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, s + at, sizeof word);
      // Lead bytes of two or more bytes (11xxxxxx) and of three or more (111xxxxx); in
      // little-endian order a byte's next byte is 8 bits up.
      const std::uint64_t trails = word & ~(word << 1) & kHighBits;
      const std::uint64_t leads = word & (word << 1) & kHighBits;
      const std::uint64_t long_leads = leads & (word << 2);
      wrong |= (((leads << 8) | (long_leads << 16) | expected) & kHighBits) ^ trails;
      expected = ((leads >> 56) | (long_leads >> 48)) & kHighBits;
      lanes += trails >> 7;
      wrong |= ByteMarks(word & 0xFEFEFEFEFEFEFEFEULL, 0xC0) | (long_leads & (word << 3)) |
               ByteMarks(word, 0xE0) | ByteMarks(word, 0xED);
    }
    trail_count += SumOfLanes(lanes);
  }
  if (wrong != 0) return {};
  std::size_t characters = at - trail_count;
  // Back to the start of a character that the next word would finish.
  if (expected != 0) {
    do {
      --at;
    } while (IsTrail(s[at]));
    --characters;
  }
  return {at, characters};
}

}  // namespace

CharacterRun WalkCharacters(std::string_view bytes, std::size_t limit, MemoCoding coding) {
  const std::size_t stop = std::min(limit, bytes.size());
  if (coding == MemoCoding::kSingleByte) return {stop, stop};
  const unsigned char* s = Unsigned(bytes);
  // Most text is plain UTF-8: its characters are its bytes but the continuation bytes.
  CharacterRun run = PlainUtf8Run(s, stop);
  while (run.end < stop) {
    if (run.end + 8 <= stop && EightAscii(s + run.end)) {
      run.end += 8;
      run.characters += 8;
      continue;
    }
    run.end += Utf8Step(s + run.end, bytes.size() - run.end).length;
    ++run.characters;
  }
  return run;
}

CharacterRun SkipCharacters(std::string_view bytes, std::size_t count, MemoCoding coding) {
  if (coding == MemoCoding::kSingleByte) {
    const std::size_t end = std::min(count, bytes.size());
    return {end, end};
  }
  const unsigned char* s = Unsigned(bytes);
  CharacterRun run;
  while (run.characters < count && run.end < bytes.size()) {
    if (count - run.characters >= 8 && run.end + 8 <= bytes.size() && EightAscii(s + run.end)) {
      run.end += 8;
      run.characters += 8;
      continue;
    }
    run.end += Utf8Step(s + run.end, bytes.size() - run.end).length;
    ++run.characters;
  }
  return run;
}

Character FirstCharacter(std::string_view bytes, MemoCoding coding) {
  const unsigned char* s = Unsigned(bytes);
  if (coding == MemoCoding::kSingleByte) return {1, s[0], true};
  const Step step = Utf8Step(s, bytes.size());
  return {step.length, CodePoint(s, step.length), step.valid};
}

QString DecodeCharacters(std::string_view bytes, MemoCoding coding) {
  const auto size = static_cast<qsizetype>(bytes.size());
  if (coding == MemoCoding::kSingleByte) return QString::fromLatin1(bytes.data(), size);
  // Runs of whole sequences go through Qt's decoder; a byte that starts none becomes U+FFFD
  // on its own, so that the text has one character for each one counted.
  QString text;
  text.reserve(size);
  const unsigned char* s = Unsigned(bytes);
  std::size_t run_start = 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (at + 8 <= bytes.size() && EightAscii(s + at)) {
      at += 8;
      continue;
    }
    const Step step = Utf8Step(s + at, bytes.size() - at);
    if (step.valid || step.length > 1) {
      at += step.length;
      continue;
    }
    text += QString::fromUtf8(bytes.data() + run_start, static_cast<qsizetype>(at - run_start));
    text += QChar(QChar::ReplacementCharacter);
    run_start = ++at;
  }
  text += QString::fromUtf8(bytes.data() + run_start, static_cast<qsizetype>(at - run_start));
  return text;
}

CharacterRun FirstPieceEnd(std::string_view bytes, MemoCoding coding) {
  if (bytes.size() <= kLinePieceBytes) return WalkCharacters(bytes, bytes.size(), coding);
  constexpr std::size_t kNear = kLinePieceBytes - kLinePieceBytes / 8;
  CharacterRun boundary = WalkCharacters(bytes, kNear, coding);
  CharacterRun after_space;
  for (CharacterRun at = boundary; at.end < kLinePieceBytes;) {
    const Character character = FirstCharacter(bytes.substr(at.end), coding);
    if (at.end + character.length > kLinePieceBytes) break;
    at.end += character.length;
    ++at.characters;
    boundary = at;
    if (character.code == u' ' || character.code == u'\t' || character.code == u'\n') {
      after_space = at;
    }
  }
  CharacterRun end = after_space.end > 0 ? after_space : boundary;
  if (bytes[end.end - 1] == '\r' && bytes[end.end] == '\n') {
    --end.end;
    --end.characters;
  }
  return end;
}

}  // namespace mutatesto
