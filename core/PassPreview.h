// SPDX-License-Identifier: GPL-3.0-or-later
// What a pass would do to a text, worked out without building its result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "CompiledTable.h"

namespace mutatesto {

// A stretch [begin, end) of the text that the pass would change. 16 bytes.
struct ChangedRange {
  std::uint64_t begin;
  std::uint64_t end;
  friend bool operator==(const ChangedRange&, const ChangedRange&) = default;
};

struct PassPreview {
  // How many occurrences each row would replace, in table order: RunSubstitutionPass's
  // RowCounts for the same text and table.
  std::vector<std::size_t> RowCounts;
  // The stretches of the text the result would differ in, in order, none touching the next.
  // Every byte of the result is a byte of the text carried through or a byte a row put in;
  // a changed range is a longest stretch of the text whose bytes are not carried through,
  // left out when the bytes that take its place are the same bytes. Rows that undo each
  // other change nothing; a row that finds bytes an earlier row put in widens that earlier
  // change.
  std::vector<ChangedRange> Ranges;
  // False when the changes grew past the most ranges asked for: then Ranges is empty and the
  // counts are still whole.
  bool RangesComplete = true;
  // Whether the result would differ from the text.
  bool Changed = false;
  // The stop check said yes before the preview was done: nothing else here holds.
  bool Stopped = false;
};

inline constexpr std::size_t kPreviewMostRanges = std::size_t{1} << 20;

// Asked about every piece of work (a row over a piece of the text, a window of a quarter
// megabyte); once it says yes the preview ends at once. Called on the preview's thread and,
// for a text of 8 MiB and more, on a second thread the preview starts: it must be safe to
// call from both at once.
using PreviewStop = std::function<bool()>;

// Works out what RunSubstitutionPass(text, table) would do, row after row, each row over
// what the rows before leave, with the same search (letters through the upper-case images
// under Case::Ignore, no match on the trail byte of a character), but never puts the
// result together: each row's replacements are composed into a sorted list of edits of
// the text. The text is cut into pieces of about 128 KiB right behind bytes no row's find
// text holds, so that no occurrence of any row runs across a cut: each piece is previewed on
// its own, all rows over it while it stays in the processor's cache, and from 8 MiB of text
// on two threads share the pieces. A piece is kept put together as the rows edit it, and
// searched whole (its image, ignoring case). A text with no such bytes is previewed in one
// go, later rows searching the edited text a window at a time. A long table's rows are run
// only where their find text may occur, as in the pass. Reads `text` until it returns: the
// text must stay as it is meanwhile.
//
// Memory: for each thread, the edits of a piece (two lists of 32 bytes an edit, used in
// turns, an index of 8 bytes an edit, and the bytes they insert), the piece twice and its
// image; the ranges, 16 bytes each, with room for `most_ranges` of them taken at once (used
// only as they come). The ranges are given up once a piece's edits or all the ranges number
// more than `most_ranges`; the counts stay whole. (A text previewed in one go, past that many
// edits, runs the rows from there on as the pass does, over a text of its own: as much memory
// as the pass.) Never fails but for std::bad_alloc.
[[nodiscard]] PassPreview PreviewSubstitutionPass(std::string_view text, const CompiledTable& table,
                                                  std::size_t most_ranges = kPreviewMostRanges,
                                                  const PreviewStop& stop = nullptr);

}  // namespace mutatesto
