// SPDX-License-Identifier: GPL-3.0-or-later
#include "NameQuoting.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace mutatesto::batch {
namespace {

// The letter of the C escape for `byte`, or 0 when it has none.
char EscapeLetter(unsigned char byte) {
  switch (byte) {
    case '\a':
      return 'a';
    case '\b':
      return 'b';
    case '\t':
      return 't';
    case '\n':
      return 'n';
    case '\v':
      return 'v';
    case '\f':
      return 'f';
    case '\r':
      return 'r';
    case '"':
      return '"';
    case '\'':
      return '\'';
    case '\\':
      return '\\';
    default:
      return 0;
  }
}

void AppendEscaped(std::string& out, unsigned char byte) {
  out += '\\';
  if (const char letter = EscapeLetter(byte)) {
    out += letter;
    return;
  }
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

bool IsControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

bool PatchEscapes(unsigned char byte) {
  return IsControlByte(byte) || byte > 0x7F || byte == '"' || byte == '\\';
}

// Appends `name` to `out` with each control character of the character set of the locale
// escaped (a multibyte one byte by byte), and each byte of `also`; whether any control
// character was met.
bool AppendWithControlsEscaped(std::string& out, std::string_view name, std::string_view also) {
  bool any_control = false;
  std::mbstate_t state{};
  for (std::size_t at = 0; at < name.size();) {
    wchar_t character = 0;
    std::size_t length = std::mbrtowc(&character, name.data() + at, name.size() - at, &state);
    bool control = false;
    if (length == 0) {  // a zero byte
      length = 1;
      control = true;
    } else if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
      // Not a character of the set: a byte a terminal does not act on.
      state = std::mbstate_t{};
      length = 1;
      control = IsControlByte(static_cast<unsigned char>(name[at]));
    } else {
      control = std::iswcntrl(static_cast<std::wint_t>(character)) != 0;
    }
    for (std::size_t k = at; k < at + length; ++k) {
      const auto byte = static_cast<unsigned char>(name[k]);
      if (control || also.find(name[k]) != std::string_view::npos) {
        AppendEscaped(out, byte);
      } else {
        out += name[k];
      }
    }
    any_control |= control;
    at += length;
  }
  return any_control;
}

// Bytes a shell reads as part of a word, outside quotes, wherever they stand.
bool PlainForTheShell(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("._-/+,:=@%").find(c) != std::string_view::npos;
}

}  // namespace

std::string QuotedForPatch(std::string_view name) {
  bool quoted = false;
  for (const char c : name) quoted |= c == ' ' || PatchEscapes(static_cast<unsigned char>(c));
  if (!quoted) return std::string(name);
  std::string out = "\"";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (PatchEscapes(byte)) {
      AppendEscaped(out, byte);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string QuotedForTerminal(std::string_view name) {
  std::string out = "\"";
  return AppendWithControlsEscaped(out, name, "\"\\") ? out + "\"" : std::string(name);
}

std::string QuotedForShell(std::string_view name) {
  if (!name.empty() && std::all_of(name.begin(), name.end(), PlainForTheShell)) {
    return std::string(name);
  }
  std::string escaped = "$'";
  if (AppendWithControlsEscaped(escaped, name, "'\\")) return escaped + "'";
  std::string quoted = "'";
  for (const char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace mutatesto::batch
