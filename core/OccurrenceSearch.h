// Finding where a pattern occurs in a search text (internal to the core).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "CharacterSet.h"

namespace mutatesto {

// Collects into `positions` (emptied first) the start of every occurrence of `needle` in
// `haystack`, or of the first one only when `all` is false. Occurrences are found left to
// right and never overlap: after each one the search goes on behind it, as if the bytes up
// to its end were gone. A candidate that begins inside a character is passed over: in
// UTF-8 a continuation byte of a well-formed sequence that starts in the remaining text, in
// a double-byte set a byte preceded by an odd number of lead bytes in the remaining text.
// An empty needle occurs nowhere.
void FindOccurrences(std::string_view haystack, std::string_view needle,
                     const CharacterSet& charset, bool all, std::vector<std::size_t>& positions);

}  // namespace mutatesto
