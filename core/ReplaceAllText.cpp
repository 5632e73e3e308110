#include "ReplaceAllText.h"

#include <vector>

#include "OccurrenceSearch.h"
#include "Splice.h"

namespace mutatesto {

std::string ReplaceAllText(std::string_view text, std::string_view pattern,
                           std::string_view replacement, ReplaceFlags flags,
                           const CharacterSet& charset) {
  if (pattern.empty() || pattern.size() > text.size()) return std::string(text);
  // Under IgnoreCase the search runs over the images, the copying over the text itself:
  // the image has the text's length, so a position means the same in both.
  std::string text_image;
  std::string pattern_image;
  std::string_view haystack = text;
  std::string_view needle = pattern;
  if ((flags & IgnoreCase) != 0) {
    text_image = charset.UpperCaseImage(text);
    pattern_image = charset.UpperCaseImage(pattern);
    haystack = text_image;
    needle = pattern_image;
  }
  std::vector<std::size_t> positions;
  FindOccurrences(haystack, needle, charset, (flags & ReplaceAll) != 0, positions);
  if (positions.empty()) return std::string(text);
  std::string result;
  SpliceReplacements(text, positions, pattern.size(), replacement, result);
  return result;
}

}  // namespace mutatesto
