// The character-set facts the replacement core needs: upper-case image and lead bytes.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace mutatesto {

// Describes the byte encoding of the user's text: how letters map to upper case and
// which bytes begin a two-byte character. Built from the process locale at start-up
// (and again when the locale changes); tests build their own.
class CharacterSet final {
 public:
  enum class Kind { Utf8, SingleByte, DoubleByte };

  // UTF-8; toupper maps one code point to its upper-case form (the locale's towupper).
  [[nodiscard]] static CharacterSet Utf8();
  // A single-byte set whose upper-case image is the given 256-entry table.
  [[nodiscard]] static CharacterSet SingleByte(const std::array<unsigned char, 256>& upper);
  // A double-byte set: single-byte upper-case table plus the lead-byte set.
  [[nodiscard]] static CharacterSet DoubleByte(const std::array<unsigned char, 256>& upper,
                                               const std::array<bool, 256>& lead_bytes);
  // Reads LC_CTYPE of the current process locale (nl_langinfo(CODESET), MB_CUR_MAX).
  [[nodiscard]] static CharacterSet FromProcessLocale();

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] bool IsLeadByte(unsigned char byte) const { return lead_bytes_[byte]; }
  [[nodiscard]] bool HasLeadBytes() const { return has_lead_bytes_; }

  // The text with every lower-case letter turned to upper case; never changes the length.
  [[nodiscard]] std::string UpperCaseImage(std::string_view text) const;

  // The set the program uses; FromProcessLocale() until SetCurrent is called.
  [[nodiscard]] static const CharacterSet& Current();
  static void SetCurrent(CharacterSet set);

 private:
  CharacterSet() = default;
  Kind kind_ = Kind::SingleByte;
  std::array<unsigned char, 256> upper_{};
  std::array<bool, 256> lead_bytes_{};
  bool has_lead_bytes_ = false;
};

}  // namespace mutatesto
