// SPDX-License-Identifier: GPL-3.0-or-later
#include "LineBreaks.h"

#include <cstddef>
#include <cstring>
#include <string_view>

namespace mutatesto {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

// Calls on_lone_break(i) for each lone CR or LF at index i, left to right. Counting and
// copying both walk the text through this one function, so the size reserved for the copy
// always matches what the copy writes.
template <bool kHasLeadBytes, typename OnLoneBreak>
void ForEachLoneBreak(std::string_view text, const CharacterSet& charset,
                      OnLoneBreak&& on_lone_break) {
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size; ++i) {
    const char byte = text[i];
    if (byte == kCr) {
      if (i + 1 < size && text[i + 1] == kLf) {
        ++i;
      } else {
        on_lone_break(i);
      }
    } else if (byte == kLf) {
      on_lone_break(i);
    } else if (kHasLeadBytes && charset.IsLeadByte(static_cast<unsigned char>(byte))) {
      ++i;  // The trail byte may have the value of CR or LF; it is part of this character.
    }
  }
}

template <bool kHasLeadBytes>
std::string Normalize(std::string text, const CharacterSet& charset) {
  std::size_t lone_breaks = 0;
  ForEachLoneBreak<kHasLeadBytes>(text, charset, [&lone_breaks](std::size_t) { ++lone_breaks; });
  if (lone_breaks == 0) {
    return text;
  }

  // Each lone break byte is replaced by the two bytes CR LF.
  std::string result(text.size() + lone_breaks, '\0');
  char* out = result.data();
  std::size_t copied = 0;
  const auto copy_up_to = [&](std::size_t end) {
    std::memcpy(out, text.data() + copied, end - copied);
    out += end - copied;
  };
  ForEachLoneBreak<kHasLeadBytes>(text, charset, [&](std::size_t at) {
    copy_up_to(at);
    *out++ = kCr;
    *out++ = kLf;
    copied = at + 1;
  });
  copy_up_to(text.size());
  return result;
}

}  // namespace

std::string NormalizeLineBreaks(std::string text, const CharacterSet& charset) {
  if (charset.HasLeadBytes()) {
    return Normalize<true>(std::move(text), charset);
  }
  return Normalize<false>(std::move(text), charset);
}

}  // namespace mutatesto
