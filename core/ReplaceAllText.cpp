#include "ReplaceAllText.h"

#include "LargeBuffer.h"
#include "ReplaceInPlace.h"

namespace mutatesto {

std::string ReplaceAllText(std::string_view text, std::string_view pattern,
                           std::string_view replacement, ReplaceFlags flags,
                           const CharacterSet& charset) {
  if (pattern.empty() || pattern.size() > text.size()) return CopyOf(text);
  const bool all = (flags & ReplaceAll) != 0;
  // Under IgnoreCase the search runs over the images, the copying over the text itself:
  // the image has the text's length, so a position means the same in both.
  std::string whole_image;
  std::string pattern_image;
  SearchIn search;
  std::string_view needle = pattern;
  if ((flags & IgnoreCase) != 0) {
    pattern_image = charset.UpperCaseImage(pattern);
    needle = pattern_image;
    search = UpperCaseSearch(text, charset, whole_image);
  }
  const bool grows = replacement.size() > pattern.size();
  const std::size_t count = CountOccurrences(text, needle, charset, search, grows && all);
  if (count == 0) return CopyOf(text);
  std::string result;
  const std::size_t growth = GrowthOf(text.size(), count, pattern.size(), replacement.size());
  ReserveLarge(result, text.size() + growth, text.size() + growth);
  result.assign(text);
  ReplaceInPlace(result, needle, replacement, all, charset, search, grows ? count : kCountNotKnown);
  return result;
}

}  // namespace mutatesto
