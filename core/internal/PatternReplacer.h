// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing the occurrences of one pattern, from the search to the edited text: the one way
// ReplaceAllText and every row of a pass do it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "CharacterSet.h"
#include "InternalOnly.h"
#include "OccurrenceBatches.h"
#include "ReplaceInPlace.h"

namespace mutatesto {

// Finds the occurrences of a needle in a text and, only when there is one, replaces them
// in storage that the caller hands over at that moment: a copy of the text, or the text's
// own. A longer replacement's occurrences are counted to size the growth and noted down,
// unless there are very many, so that they are not searched for again. Kept from one
// pattern to the next, it reuses its list of positions.
class PatternReplacer final {
 public:
  explicit PatternReplacer(const CharacterSet& charset) : charset_(charset) {}

  // From now on the positions are noted down whatever the replacement's length, for
  // Positions to tell.
  void NotePositionsAlways() { note_always_ = true; }

  // Replaces in `text` the occurrences of `needle` by `replacement` as ReplaceInPlace does.
  // `storage(growth)` is called once, only when there is an occurrence, and returns the
  // string to edit: it holds the bytes of `text` (it may be the very storage `text` views)
  // with room for `growth` bytes more. Returns how many were replaced.
  template <typename Storage>
  std::size_t Replace(std::string_view text, std::string_view needle, std::string_view replacement,
                      Occurrences which, const SearchIn& search, Storage storage) {
    return FindThenReplace(text, needle, replacement.size(), which, search, storage,
                           [&](std::string& edited, const KnownOccurrences& found) {
                             return ReplaceInPlace(edited, needle, replacement, which, charset_,
                                                   search, found);
                           });
  }

  // The same for all occurrences, searched for in `in_step.image` (the image of `text`)
  // and edited there as well.
  template <typename Storage>
  std::size_t Replace(std::string_view text, std::string_view needle, std::string_view replacement,
                      ImageInStep& in_step, Storage storage) {
    return FindThenReplace(text, needle, replacement.size(), Occurrences::All,
                           SearchIn{Case::Ignore, in_step.image, in_step.set}, storage,
                           [&](std::string& edited, const KnownOccurrences& found) {
                             return ReplaceInPlace(edited, needle, replacement, charset_, in_step,
                                                   found);
                           });
  }

  // Where the occurrences that the last Replace replaced stood in its text, in order, when
  // they were noted down; nullptr when they were not.
  [[nodiscard]] const std::vector<std::size_t>* Positions() const {
    return positions_known_ ? &positions_ : nullptr;
  }

 private:
  template <typename Storage, typename ReplaceFound>
  std::size_t FindThenReplace(std::string_view text, std::string_view needle,
                              std::size_t replacement_size, Occurrences which,
                              const SearchIn& search, Storage& storage,
                              ReplaceFound replace_found) {
    const KnownOccurrences found = Find(text, needle, replacement_size, which, search);
    if (found.count == 0) return 0;
    std::string& edited =
        storage(GrowthOf(text.size(), found.count, needle.size(), replacement_size));
    return replace_found(edited, found);
  }

  // Whether the needle occurs at all (the count is then not known) or, when the positions
  // are wanted, how often and, unless that is very often, where.
  KnownOccurrences Find(std::string_view text, std::string_view needle,
                        std::size_t replacement_size, Occurrences which, const SearchIn& search);

  const CharacterSet& charset_;
  std::vector<std::size_t> positions_;
  bool positions_known_ = false;
  bool note_always_ = false;
};

}  // namespace mutatesto
