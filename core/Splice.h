// Building a text with replacements put in at known places (internal to the core).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mutatesto {

// Makes `out` the copy of `text` in which the `pattern_size` bytes at each of `positions`
// (increasing, non-overlapping, inside the text) are replaced by `replacement`. The old
// contents of `out` are dropped and its storage is reused; the size is worked out first so
// the storage grows at most once. `out` must not share storage with the other arguments.
void SpliceReplacements(std::string_view text, const std::vector<std::size_t>& positions,
                        std::size_t pattern_size, std::string_view replacement, std::string& out);

}  // namespace mutatesto
