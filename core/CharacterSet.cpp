// SPDX-License-Identifier: GPL-3.0-or-later
#include "CharacterSet.h"

#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <utility>

#include "Utf8Sequence.h"
#include "WideCaseMap.h"

namespace mutatesto {
namespace {

// Owns a locale_t from newlocale().
class LocaleHandle final {
 public:
  explicit LocaleHandle(const char* name) : handle_(newlocale(LC_CTYPE_MASK, name, locale_t{})) {}
  ~LocaleHandle() {
    // newlocale() gives a zero handle when the machine lacks the locale, and freelocale() must not
    // be called on that.
    if (handle_ != locale_t{}) freelocale(handle_);
  }
  // A copy would free the same handle a second time.
  LocaleHandle(const LocaleHandle&) = delete;
  LocaleHandle& operator=(const LocaleHandle&) = delete;

  [[nodiscard]] bool IsOpen() const { return handle_ != locale_t{}; }
  [[nodiscard]] locale_t get() const { return handle_; }

 private:
  locale_t handle_;
};

// mbrlen, mbrtowc, wcrtomb and MB_CUR_MAX have no _l forms: they follow the thread's
// locale, so the locale is made the thread's own for as long as this object lives.
class ThreadLocaleScope final {
 public:
  // uselocale() returns the locale that was in force, which the destructor puts back. The given
  // locale must stay open for as long as this object lives.
  explicit ThreadLocaleScope(locale_t locale) : previous_(uselocale(locale)) {}
  ~ThreadLocaleScope() { uselocale(previous_); }
  ThreadLocaleScope(const ThreadLocaleScope&) = delete;
  ThreadLocaleScope& operator=(const ThreadLocaleScope&) = delete;

 private:
  locale_t previous_;
};

// Compares without regard to case, hyphens or underscores: "utf-8", "UTF8" and "utf_8" all fold to
// "UTF8".
bool IsUtf8CodesetName(std::string_view codeset) {
  std::string folded;
  for (char c : codeset) {
    if (c != '-' && c != '_') folded += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return folded == "UTF8";
}

std::array<unsigned char, 256> ByteUpperTable(locale_t locale) {
  std::array<unsigned char, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    const int upper = toupper_l(byte, locale);
    // A result that does not fit in a byte leaves the byte as its own upper case.
    table[byte] = static_cast<unsigned char>(upper >= 0 && upper < 256 ? upper : byte);
  }
  return table;
}

// Bytes that the thread's locale says begin a character they do not complete.
std::array<bool, 256> IncompleteLeadBytes() {
  std::array<bool, 256> lead{};
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    std::mbstate_t state{};
    // mbrlen returns -2 for a valid but unfinished character and -1 for an invalid one; only the
    // first marks a lead byte. The state is fresh for each byte, so an unfinished one does not run
    // into the next.
    lead[byte] = std::mbrlen(&c, 1, &state) == static_cast<std::size_t>(-2);
  }
  return lead;
}

// Bytes that the thread's locale takes after one of the lead bytes, completing a character
// or going on with a longer one (GB18030's four-byte characters).
std::array<bool, 256> TrailBytes(const std::array<bool, 256>& lead_bytes) {
  std::array<bool, 256> trail{};
  for (int lead = 0; lead < 256; ++lead) {
    if (!lead_bytes[lead]) continue;
    for (int byte = 0; byte < 256; ++byte) {
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(byte)};
      std::mbstate_t state{};
      const std::size_t length = std::mbrlen(pair, 2, &state);
      // The results of all lead bytes are merged: a byte counts as a trail byte if at least one
      // lead byte takes it, even when others do not.
      trail[byte] = trail[byte] || length == 2 || length == static_cast<std::size_t>(-2);
    }
  }
  return trail;
}

// GBK's second bytes: what a double-byte set built from tables takes after a lead byte.
std::array<bool, 256> GbkTrailBytes() {
  std::array<bool, 256> trail{};
  for (int byte = 0x40; byte <= 0xFE; ++byte) trail[byte] = byte != 0x7F;
  return trail;
}

// Upper-case forms of the two-byte characters of the thread's locale that stay two bytes
// long and begin with a lead byte again; null when the locale maps none.
std::shared_ptr<const CharacterSet::WideCaseMap> TwoByteUpperMap(
    locale_t locale, const std::array<bool, 256>& lead_bytes) {
  auto map = std::make_shared<CharacterSet::WideCaseMap>();
  map->upper16.resize(0x10000);
  bool any = false;
  for (unsigned code = 0; code < 0x10000; ++code) {
    // Each code starts as its own image, so every `continue` below leaves that pair unchanged.
    map->upper16[code] = static_cast<char16_t>(code);
    const unsigned lead = code >> 8;
    if (!lead_bytes[lead]) continue;
    const char bytes[2] = {static_cast<char>(lead), static_cast<char>(code & 0xFF)};
    std::mbstate_t state{};
    wchar_t wide = 0;
    // Anything but 2 is an invalid pair or the beginning of a longer character, and has no
    // two-byte form to map.
    if (std::mbrtowc(&wide, bytes, 2, &state) != 2) continue;
    const wint_t upper = towupper_l(static_cast<wint_t>(wide), locale);
    if (upper == static_cast<wint_t>(wide)) continue;
    char encoded[MB_LEN_MAX];
    std::mbstate_t out_state{};
    // An upper-case form of another length would change the length of the text, and one the locale
    // cannot encode gives -1; both are passed over.
    if (std::wcrtomb(encoded, static_cast<wchar_t>(upper), &out_state) != 2) continue;
    const auto upper_lead = static_cast<unsigned char>(encoded[0]);
    const auto upper_trail = static_cast<unsigned char>(encoded[1]);
    if (!lead_bytes[upper_lead]) continue;
    // The first byte goes in the high half: 0xA3 followed by 0xC1 is stored as 0xA3C1, the same
    // layout as the index.
    map->upper16[code] = static_cast<char16_t>(upper_lead << 8 | upper_trail);
    any = true;
  }
  if (!any) return nullptr;
  return map;
}

// Looks only at bytes below 0x80: 'a' (0x61) must give 'A' (0x41), and every byte that is not a
// lower-case letter must give itself. A locale that maps 'i' to something other than 'I' fails
// here.
bool MapsPlainAscii(const std::array<unsigned char, 256>& upper) {
  for (int byte = 0; byte < 0x80; ++byte) {
    const int plain = byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte;
    if (upper[byte] != plain) return false;
  }
  return true;
}

// When a lead byte lies below 0x80, a run of ASCII cannot be taken byte by byte, since one of its
// bytes may open a pair.
bool HasAsciiLeadByte(const std::array<bool, 256>& lead_bytes) {
  for (int byte = 0; byte < 0x80; ++byte) {
    if (lead_bytes[byte]) return true;
  }
  return false;
}

CharacterSet BuildCUtf8() {
  const LocaleHandle locale("C.UTF-8");
  if (locale.IsOpen()) {
    const locale_t handle = locale.get();
    // The lambda borrows the handle, which is closed when this function returns. That works
    // because Utf8(to_upper) makes all its calls while building the map and does not keep the
    // function.
    return CharacterSet::Utf8([handle](char32_t code_point) {
      return static_cast<char32_t>(towupper_l(static_cast<wint_t>(code_point), handle));
    });
  }
  // Without a C.UTF-8 locale, only a to z are mapped and all other letters stay as they are.
  return CharacterSet::Utf8([](char32_t code_point) {
    return code_point >= U'a' && code_point <= U'z' ? code_point - (U'a' - U'A') : code_point;
  });
}

}  // namespace

CharacterSet CharacterSet::Utf8() {
  // Asking towupper about every code point takes a few milliseconds: do it once.
  static const CharacterSet c_utf8 = BuildCUtf8();
  // The copies share one case map, so sets obtained here compare equal.
  return c_utf8;
}

CharacterSet CharacterSet::Utf8(const std::function<char32_t(char32_t)>& to_upper) {
  auto map = std::make_shared<WideCaseMap>();
  map->upper16.resize(0x10000);
  for (char32_t code_point = 0; code_point <= 0x10FFFF; ++code_point) {
    const std::size_t length = utf8::EncodedLength(code_point);
    char32_t upper = code_point;
    // A length of 0 means the code point has no UTF-8 encoding; it keeps its own value and
    // `to_upper` is not asked.
    if (length != 0) {
      const char32_t candidate = to_upper(code_point);
      // U+00FF becomes U+0178, as both take two bytes, but U+0131 stays as it is, because its
      // upper case 'I' takes only one.
      if (candidate != code_point && utf8::EncodedLength(candidate) == length) upper = candidate;
    }
    if (code_point < 0x10000) {
      // The cast loses nothing: code points below 0x10000 take at most three bytes, and an
      // upper-case form of equal length is below 0x10000 too.
      map->upper16[code_point] = static_cast<char16_t>(upper);
    } else if (upper != code_point) {
      // Only characters that change are listed, and the loop adds them in ascending order of code
      // point.
      map->upper_astral.emplace_back(code_point, upper);
    }
  }
  CharacterSet set;
  set.kind_ = Kind::Utf8;
  for (int byte = 0; byte < 256; ++byte) {
    // Bytes from 0x80 up are parts of longer characters, so the byte table leaves them alone.
    set.upper_[byte] = static_cast<unsigned char>(byte < 0x80 ? map->upper16[byte] : byte);
  }
  set.plain_ascii_upper_ = MapsPlainAscii(set.upper_);
  set.wide_upper_ = std::move(map);
  return set;
}

CharacterSet CharacterSet::SingleByte(const std::array<unsigned char, 256>& upper) {
  CharacterSet set;
  set.kind_ = Kind::SingleByte;
  set.upper_ = upper;
  set.plain_ascii_upper_ = MapsPlainAscii(upper);
  return set;
}

CharacterSet CharacterSet::DoubleByte(const std::array<unsigned char, 256>& upper,
                                      const std::array<bool, 256>& lead_bytes) {
  CharacterSet set;
  set.kind_ = Kind::DoubleByte;
  set.upper_ = upper;
  set.lead_bytes_ = lead_bytes;
  set.trail_bytes_ = GbkTrailBytes();
  for (bool lead : lead_bytes) set.has_lead_bytes_ = set.has_lead_bytes_ || lead;
  // The ASCII fast path needs both conditions: plain letter mapping, and no ASCII byte that could
  // begin a pair.
  set.plain_ascii_upper_ = MapsPlainAscii(upper) && !HasAsciiLeadByte(lead_bytes);
  return set;
}

std::size_t CharacterSet::ValidCharacterLength(std::string_view text) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  switch (kind_) {
    case Kind::Utf8:
      return utf8::WellFormedLength(bytes, text.size());
    case Kind::DoubleByte:
      if (!lead_bytes_[bytes[0]]) return 1;
      // The size is tested first, so a lead byte that ends the text does not cause a read past it.
      return text.size() > 1 && trail_bytes_[bytes[1]] ? 2 : 0;
    case Kind::SingleByte:
      break;
  }
  return 1;
}

std::size_t CharacterSet::FirstInvalidByte(std::string_view text) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t at = 0;
  switch (kind_) {
    case Kind::SingleByte:
      return std::string_view::npos;
    case Kind::DoubleByte:
      while (at < size) {
        if (!lead_bytes_[bytes[at]]) {
          ++at;
        } else if (at + 1 < size && trail_bytes_[bytes[at + 1]]) {
          // Both bytes are stepped over together, because a trail byte may itself be in the
          // lead-byte range: in 0x81 0x81 0x41 the second 0x81 completes the first, and 0x41
          // stands alone.
          at += 2;
        } else {
          return at;
        }
      }
      return std::string_view::npos;
    case Kind::Utf8:
      break;
  }
  while (at < size) {
    // Runs of ASCII, most of a table, eight bytes at a time.
    std::uint64_t word = 0;
    while (at + sizeof word <= size) {
      std::memcpy(&word, bytes + at, sizeof word);
      // The mask picks the top bit of each of the eight bytes. If one is set, `at` stays at the
      // start of the word and the code below goes on from there.
      if ((word & 0x8080808080808080u) != 0) break;
      at += sizeof word;
    }
    // The word loop may have consumed the text exactly; reading bytes[at] would then go past the
    // end.
    if (at == size) break;
    // Reached for ASCII bytes that share a word with a non-ASCII one, and for a tail shorter than
    // eight: ten ASCII bytes take one word and two single steps.
    if (bytes[at] < 0x80) {
      ++at;
      continue;
    }
    const std::size_t length = utf8::WellFormedLength(bytes + at, size - at);
    if (length == 0) return at;
    at += length;
  }
  return std::string_view::npos;
}

std::optional<CharacterSet> CharacterSet::FromLocale(const char* locale_name) {
  const LocaleHandle locale(locale_name);
  if (!locale.IsOpen()) return std::nullopt;
  const locale_t handle = locale.get();
  // UTF-8 is recognised first because it also has MB_CUR_MAX above 1 and would otherwise be
  // handled as a double-byte set.
  if (IsUtf8CodesetName(nl_langinfo_l(CODESET, handle))) {
    return Utf8([handle](char32_t code_point) {
      return static_cast<char32_t>(towupper_l(static_cast<wint_t>(code_point), handle));
    });
  }
  const std::array<unsigned char, 256> upper = ByteUpperTable(handle);
  // Must come before MB_CUR_MAX and the helpers that call mbrlen and mbrtowc. Being declared after
  // `locale`, it is destroyed first, so the thread leaves the locale before it is freed.
  const ThreadLocaleScope scope(handle);
  if (MB_CUR_MAX == 1) return SingleByte(upper);
  // Encodings with longer characters (EUC-JP, GB18030) are treated like the double-byte
  // ones: their lead bytes are the bytes that do not make a character on their own.
  const std::array<bool, 256> lead_bytes = IncompleteLeadBytes();
  CharacterSet set = DoubleByte(upper, lead_bytes);
  // Replaces the GBK trail bytes that DoubleByte() filled in with those the locale really accepts.
  set.trail_bytes_ = TrailBytes(lead_bytes);
  set.wide_upper_ = TwoByteUpperMap(handle, lead_bytes);
  return set;
}

}  // namespace mutatesto
