// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReplaceAllText.h"

#include <vector>

#include "LargeBuffer.h"
#include "ReplaceInPlace.h"

namespace mutatesto {
namespace {

// Past this many occurrences of a longer replacement their positions are not noted down.
constexpr std::size_t kMostPositions = std::size_t{1} << 20;

}  // namespace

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
  // For a longer replacement the occurrences are counted to size the result, and noted
  // down unless there are very many, so they need not be searched for again.
  const bool grows = replacement.size() > pattern.size();
  std::vector<std::size_t> positions;
  const std::size_t count =
      grows ? LocateOccurrences(text, needle, charset, search, all, kMostPositions, positions)
            : CountOccurrences(text, needle, charset, search, false);
  if (count == 0) return CopyOf(text);
  const std::size_t growth = GrowthOf(text.size(), count, pattern.size(), replacement.size());
  std::string result;
  ReserveLarge(result, text.size() + growth, text.size() + growth);
  result.assign(text);
  Occurrences found;
  if (grows) found = {count, positions.size() == count ? &positions : nullptr};
  ReplaceInPlace(result, needle, replacement, all, charset, search, found);
  return result;
}

}  // namespace mutatesto
