#include "LineBreaks.h"

#include <cstddef>
#include <string_view>

namespace mutatesto {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

// Calls on_lone_break(i) for each lone CR or LF at index i, left to right. Counting and
// copying both walk the text through this one function, so the size reserved for the copy
// always matches what the copy writes.
template <typename OnLoneBreak>
void ForEachLoneBreak(std::string_view text, const CharacterSet& charset,
                      OnLoneBreak on_lone_break) {
  const bool has_lead_bytes = charset.HasLeadBytes();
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
    } else if (has_lead_bytes && charset.IsLeadByte(static_cast<unsigned char>(byte))) {
      ++i;  // The trail byte may have the value of CR or LF; it is part of this character.
    }
  }
}

}  // namespace

std::string NormalizeLineBreaks(std::string text, const CharacterSet& charset) {
  std::size_t lone_breaks = 0;
  ForEachLoneBreak(text, charset, [&lone_breaks](std::size_t) { ++lone_breaks; });
  if (lone_breaks == 0) {
    return text;
  }

  // Each lone break byte is replaced by the two bytes CR LF.
  std::string result;
  result.reserve(text.size() + lone_breaks);
  std::size_t copied = 0;
  ForEachLoneBreak(text, charset, [&](std::size_t at) {
    result.append(text, copied, at - copied);
    result.push_back(kCr);
    result.push_back(kLf);
    copied = at + 1;
  });
  result.append(text, copied);
  return result;
}

}  // namespace mutatesto
