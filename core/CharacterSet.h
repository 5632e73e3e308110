// SPDX-License-Identifier: GPL-3.0-or-later
// The character-set facts the program needs: upper-case image, lead bytes and which texts
// are valid in the set.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mutatesto {

// Describes the byte encoding of the user's text: how letters map to upper case and
// which bytes begin a two-byte character. Built from the process locale at start-up
// (and again when the locale changes); tests build their own. Cheap to copy: the large
// case tables are shared between copies.
class CharacterSet final {
 public:
  enum class Kind { Utf8, SingleByte, DoubleByte };

  // UTF-8 with the upper-case mapping of the C.UTF-8 locale (its towupper).
  [[nodiscard]] static CharacterSet Utf8();
  // UTF-8 whose upper-case mapping is `to_upper`, asked once for every code point. A
  // character is mapped only when its upper-case form takes as many UTF-8 bytes as it does.
  [[nodiscard]] static CharacterSet Utf8(const std::function<char32_t(char32_t)>& to_upper);
  // A single-byte set whose upper-case image is the given 256-entry table.
  [[nodiscard]] static CharacterSet SingleByte(const std::array<unsigned char, 256>& upper);
  // A double-byte set: single-byte upper-case table plus the lead-byte set. Two-byte
  // characters keep their bytes in the image. A lead byte is completed by one of the
  // bytes 0x40..0x7E and 0x80..0xFE, GBK's second bytes.
  [[nodiscard]] static CharacterSet DoubleByte(const std::array<unsigned char, 256>& upper,
                                               const std::array<bool, 256>& lead_bytes);
  // The set of the named locale's LC_CTYPE (codeset, MB_CUR_MAX, toupper/towupper,
  // mbrlen), or nothing when the machine does not have that locale. A double-byte set
  // built this way also maps two-byte letters to their upper-case form, and its lead bytes
  // are completed by the bytes the locale takes after one of them.
  [[nodiscard]] static std::optional<CharacterSet> FromLocale(const char* locale_name);

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] bool IsLeadByte(unsigned char byte) const { return lead_bytes_[byte]; }
  [[nodiscard]] bool HasLeadBytes() const { return has_lead_bytes_; }

  // The length of the character that opens `text` (not empty) when it is valid in this set,
  // or 0. In a single-byte set every byte is a character: 1. In UTF-8, 1 to 4 for a
  // well-formed sequence; 0 for a stray continuation byte, an overlong form, a surrogate, a
  // value beyond U+10FFFF or a sequence cut short. In a double-byte set, 2 for a lead byte
  // and a byte that completes it, 1 for any byte that is no lead byte, 0 for a lead byte at
  // the end or before a byte that cannot complete it. A zero byte is a character of 1 byte.
  [[nodiscard]] std::size_t ValidCharacterLength(std::string_view text) const;
  // The offset of the first byte of `text` where no valid character starts
  // (ValidCharacterLength gives 0 there, stepping from character to character), or npos when
  // the whole text is valid. Never fails in a single-byte set.
  [[nodiscard]] std::size_t FirstInvalidByte(std::string_view text) const;

  // The text with every lower-case letter turned to upper case; never changes the length.
  // In UTF-8 a well-formed character changes only into an upper-case form of as many bytes,
  // and malformed bytes stay as they are; in a double-byte set a lead byte and the byte
  // after it form one character.
  [[nodiscard]] std::string UpperCaseImage(std::string_view text) const;
  // Writes the upper-case image of `text` to `out`, which has room for text.size() bytes
  // and either is text.data() (in place) or does not overlap the text.
  void WriteUpperCaseImage(std::string_view text, char* out) const;

  // The same set: the same kind and tables, and the same map of wide characters, which
  // copies share (two sets built apart from one locale may differ only there).
  friend bool operator==(const CharacterSet&, const CharacterSet&) = default;

  struct WideCaseMap;  // defined inside the core

 private:
  CharacterSet() = default;
  void WriteSingleByteImage(const unsigned char* in, std::size_t size, unsigned char* out) const;
  void WriteUtf8Image(const unsigned char* in, std::size_t size, unsigned char* out) const;
  void WriteDoubleByteImage(const unsigned char* in, std::size_t size, unsigned char* out) const;

  Kind kind_ = Kind::SingleByte;
  std::array<unsigned char, 256> upper_{};
  std::array<bool, 256> lead_bytes_{};
  // The bytes that complete a lead byte.
  std::array<bool, 256> trail_bytes_{};
  bool has_lead_bytes_ = false;
  // Below 0x80 the table maps exactly 'a'..'z' to 'A'..'Z': runs of ASCII take a fast path.
  bool plain_ascii_upper_ = false;
  // Upper-case forms of multi-byte characters (UTF-8, or a double-byte locale); may be null.
  std::shared_ptr<const WideCaseMap> wide_upper_;
};

}  // namespace mutatesto
