/*
 * Builds the output in one pass over the sorted positions, overwriting a plain copy when the sizes
 * match and otherwise appending gaps and replacements in turn to storage reserved beforehand.
 */
#include "Splice.h"

#include <cstring>
#include <new>

namespace mutatesto {
namespace {

std::size_t SplicedSize(std::size_t text_size, std::size_t count, std::size_t pattern_size,
                        std::size_t replacement_size, std::size_t max_size) {
  // Cannot wrap below zero: the matches do not overlap and lie inside the text.
  if (replacement_size <= pattern_size)
    return text_size - count * (pattern_size - replacement_size);
  const std::size_t growth = replacement_size - pattern_size;
  // Dividing keeps the check itself from overflowing: with 10 bytes of room and growth 3, three
  // matches pass and a fourth throws.
  if (count > (max_size - text_size) / growth) throw std::bad_alloc();
  return text_size + count * growth;
}

}  // namespace

void SpliceReplacements(std::string_view text, const std::vector<std::size_t>& positions,
                        std::size_t pattern_size, std::string_view replacement, std::string& out) {
  out.clear();
  if (replacement.size() == pattern_size) {
    // Same length: one copy of the whole text, then the replacements written over it.
    out.assign(text);
    char* const data = out.data();
    if (pattern_size == 1) {
      const char byte = replacement[0];
      for (const std::size_t position : positions) data[position] = byte;
    } else {
      for (const std::size_t position : positions) {
        std::memcpy(data + position, replacement.data(), pattern_size);
      }
    }
    return;
  }
  out.reserve(
      SplicedSize(text.size(), positions.size(), pattern_size, replacement.size(), out.max_size()));
  // Source bytes before `copied` are dealt with: "abcab" with "ab" at 0 and 3 replaced by "xyz"
  // gives "xyzcxyz".
  std::size_t copied = 0;
  for (const std::size_t position : positions) {
    out.append(text.data() + copied, position - copied);
    out.append(replacement);
    copied = position + pattern_size;
  }
  out.append(text.data() + copied, text.size() - copied);
}

}  // namespace mutatesto
