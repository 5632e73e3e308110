// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReplaceAllText.h"

#include "LargeBuffer.h"
#include "PatternReplacer.h"

namespace mutatesto {

std::string ReplaceAllText(std::string_view text, std::string_view pattern,
                           std::string_view replacement, ReplaceFlags flags,
                           const CharacterSet& charset, InstructionSet search_set) {
  if (pattern.empty() || pattern.size() > text.size()) return CopyOf(text);
  const Occurrences which = (flags & ReplaceAll) != 0 ? Occurrences::All : Occurrences::FirstOnly;
  // Under IgnoreCase the search runs over the images, the copying over the text itself:
  // the image has the text's length, so a position means the same in both.
  std::string whole_image;
  std::string pattern_image;
  SearchIn search{Case::Exact, nullptr, search_set};
  std::string_view needle = pattern;
  if ((flags & IgnoreCase) != 0) {
    pattern_image = charset.UpperCaseImage(pattern);
    needle = pattern_image;
    search = UpperCaseSearch(text, charset, search_set, whole_image);
  }
  std::string result;
  PatternReplacer replacer(charset);
  const std::size_t replaced = replacer.Replace(
      text, needle, replacement, which, search, [&](std::size_t growth) -> std::string& {
        ReserveLarge(result, text.size() + growth, text.size() + growth);
        result.assign(text);
        return result;
      });
  if (replaced == 0) return CopyOf(text);
  return result;
}

}  // namespace mutatesto
