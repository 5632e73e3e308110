// SPDX-License-Identifier: GPL-3.0-or-later
// The characters of the memo's bytes, counted as the text component counts them.
#pragma once

#include <QString>
#include <cstddef>
#include <string_view>

namespace mutatesto {

// How the memo's bytes make characters: UTF-8 (code page SC_CP_UTF8), or one byte a character
// shown as the Latin-1 character of that code (code page 0, every other character set).
enum class MemoCoding { kUtf8, kSingleByte };

// The characters that start in the first `limit` bytes of `bytes`, which begins at a character:
// how many there are and where the last of them ends (past `limit` when a character crosses it).
// The bytes after `limit` are read only to see where such a character ends.
struct CharacterRun {
  std::size_t end = 0;
  std::size_t characters = 0;
};

// In UTF-8 a valid sequence is one character, and so are the non-characters U+FFFE, U+FFFF and
// U+FDD0..U+FDEF in any plane; every other byte that starts no valid sequence is a character of
// its own. This is how the component steps characters when it counts them, so offsets built
// from both agree. Plain UTF-8 is counted eight bytes at a time.
[[nodiscard]] CharacterRun WalkCharacters(std::string_view bytes, std::size_t limit,
                                          MemoCoding coding);

// The first `count` characters of `bytes`, which begins at a character, or all of them when
// there are fewer: where they end and how many they are.
[[nodiscard]] CharacterRun SkipCharacters(std::string_view bytes, std::size_t count,
                                          MemoCoding coding);

// The character that starts `bytes` (not empty): its length in bytes and its code point, the
// byte's value for a byte that starts no valid sequence, as the component classes it for words.
struct Character {
  std::size_t length = 1;
  char32_t code = 0;
  bool valid = true;
};
[[nodiscard]] Character FirstCharacter(std::string_view bytes, MemoCoding coding);

// The text of `bytes`, which hold whole characters: one QChar or surrogate pair a character,
// U+FFFD for a byte that starts no valid UTF-8 sequence.
[[nodiscard]] QString DecodeCharacters(std::string_view bytes, MemoCoding coding);

// Where the first piece of `bytes` ends, and how many characters it holds: all of `bytes` when
// they fit in kLinePieceBytes; otherwise at most kLinePieceBytes, ending after the last space,
// tab or line feed in its last eighth if there is one, else at the last character start before
// the limit, and never between a CR and the LF after it. `bytes` begin at a character; bytes
// beyond the limit only show where a character crosses it.
[[nodiscard]] CharacterRun FirstPieceEnd(std::string_view bytes, MemoCoding coding);

}  // namespace mutatesto
