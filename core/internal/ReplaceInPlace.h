// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing the occurrences of a pattern inside a text's own storage.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Case.h"
#include "CharacterSet.h"
#include "InstructionSet.h"
#include "InternalOnly.h"
#include "OccurrenceBatches.h"

namespace mutatesto {

inline constexpr std::size_t kCountNotKnown = static_cast<std::size_t>(-1);

// Where occurrences are looked for: in the text itself, or in its upper-case image. The
// image is made a window at a time, except for character sets with lead bytes, whose
// image the caller makes beforehand (their character-start rule may look back any
// distance).
// `set` is the instruction set the search filters its candidates with.
struct SearchIn {
  Case compare = Case::Exact;
  const std::string* whole_image = nullptr;
  InstructionSet set = InstructionSet::Best;
};

// Where to look in `text` under Case::Ignore; fills `whole_image` when the set needs it.
[[nodiscard]] SearchIn UpperCaseSearch(std::string_view text, const CharacterSet& charset,
                                       InstructionSet set, std::string& whole_image);

// How many occurrences of `needle` follow one another in `text` (at most one with
// FirstOnly).
[[nodiscard]] std::size_t CountOccurrences(std::string_view text, std::string_view needle,
                                           const CharacterSet& charset, const SearchIn& search,
                                           Occurrences which);

// Counts the occurrences as CountOccurrences does and notes their positions down in
// `positions`, unless there are more than `limit` of them: then `positions` is left empty.
[[nodiscard]] std::size_t LocateOccurrences(std::string_view text, std::string_view needle,
                                            const CharacterSet& charset, const SearchIn& search,
                                            Occurrences which, std::size_t limit,
                                            std::vector<std::size_t>& positions);

// What the caller found out before replacing: how many occurrences there are and, when
// noted down, where each one is. Either saves ReplaceInPlace a search when the replacement
// is longer than the pattern; the positions save it the search in any case.
struct KnownOccurrences {
  std::size_t count = kCountNotKnown;
  const std::vector<std::size_t>* positions = nullptr;
};

// Replaces in `text` the occurrences of `needle` by `replacement`: all of them, or the
// first only. `needle` has the pattern's length (under Case::Ignore it is the pattern's
// image). Returns how many were replaced.
//
// Works inside the text's storage: a replacement no longer than the needle moves the bytes
// towards the front as it goes, from the known positions or as it finds them. A longer one, when
// the positions are known, is put in working back from the end of the grown storage; otherwise the
// text is first shifted to that end and then the bytes move towards the front as before.
std::size_t ReplaceInPlace(std::string& text, std::string_view needle, std::string_view replacement,
                           Occurrences which, const CharacterSet& charset, const SearchIn& search,
                           const KnownOccurrences& known = {});

// An upper-case image that ReplaceInPlace searches and edits in step with the text, so that
// it is the image of the new text afterwards without being made again. That holds when no
// character runs across the edge of a replaced stretch, which is always so in a single-byte
// set and in UTF-8 unless the byte behind the edge is a continuation byte; when it may not
// hold, `still_exact` turns false and the image must be made again. Not for sets with lead
// bytes, where a change anywhere may pair the bytes after it differently.
struct ImageInStep {
  std::string* image = nullptr;
  std::string_view replacement_image;
  bool still_exact = true;
  InstructionSet set = InstructionSet::Best;  // what the search of the image filters with
};

// ReplaceInPlace with ReplaceAll, searching `in_step.image` for `needle` (the pattern's
// image) and editing it alike.
std::size_t ReplaceInPlace(std::string& text, std::string_view needle, std::string_view replacement,
                           const CharacterSet& charset, ImageInStep& in_step,
                           const KnownOccurrences& known = {});

// How much a text grows when `count` occurrences of a `needle_size`-byte needle are replaced
// by `replacement_size` bytes (0 if it does not grow). Throws std::bad_alloc when the
// result could not be held in memory at all.
[[nodiscard]] std::size_t GrowthOf(std::size_t text_size, std::size_t count,
                                   std::size_t needle_size, std::size_t replacement_size);

}  // namespace mutatesto
