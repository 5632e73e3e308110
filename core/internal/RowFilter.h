// SPDX-License-Identifier: GPL-3.0-or-later
// Which rows of a long table can find anything, so that the rows that find nothing cost
// almost nothing.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CharacterSet.h"
#include "CompiledTable.h"
#include "InternalOnly.h"
#include "LiteralScan.h"

namespace mutatesto {

// Whether `rows` needles over a text of about `text_size` bytes are worth a filter, and with
// which scan, as `use` asks.
[[nodiscard]] std::optional<LiteralScanKind> RowScanKindFor(RowFilterUse use, std::size_t rows,
                                                            std::size_t text_size);

// Whether `rows` needles are never worth a filter, whatever the text, as `use` asks.
[[nodiscard]] bool NeverFiltered(RowFilterUse use, std::size_t rows);

// What a row filter looks for, built once and shared read only by the filters of any
// number of passes on any number of threads.
class RowScan final {
 public:
  // Row i looks for needles[i]; an empty needle never occurs.
  RowScan(const std::vector<std::string_view>& needles, LiteralScanKind kind);

  [[nodiscard]] std::size_t Rows() const { return rows_; }
  // The bytes of the longest needle: no occurrence reaches further than this less one from
  // a change.
  [[nodiscard]] std::size_t Longest() const { return longest_; }
  [[nodiscard]] const LiteralScan& Scan() const { return *scan_; }

 private:
  std::unique_ptr<const LiteralScan> scan_;
  std::size_t rows_;
  std::size_t longest_ = 0;
};

// One pass's view of a RowScan: one look at the text tells which rows' needles occur in it
// at all. A row whose needle does not occur can only come to occur where an earlier row
// changes the text: inside or across an inserted text, or across the join a deletion makes.
// So after each change only the bytes around it are looked at again. A row marked may still
// find nothing (its occurrences may begin inside characters, or an earlier row may take them
// away); a row not marked finds nothing for sure.
//
// Ignoring case the needles are upper-case images, and so is what they are looked for in.
// A change then reaches as far as the characters it cuts or joins: up to three bytes on
// either side in UTF-8. The windows around changes are cut from the text itself and their
// image is made where they are looked at; a window cut inside a character gets a wrong
// image for up to three bytes at each end, so it reaches three bytes further still.
class RowFilter final {
 public:
  // `scan` outlives the filter. `images_in`, when given, is the set whose upper-case images
  // the scan's needles are (a set without lead bytes); it outlives the filter too.
  explicit RowFilter(const RowScan& scan, const CharacterSet* images_in = nullptr);

  [[nodiscard]] bool MayOccur(std::size_t row) const { return may_occur_[row] != 0; }

  [[nodiscard]] std::size_t Longest() const { return scan_.Longest(); }

  // How far from a change an occurrence the change may have made can reach, and so how far
  // on either side of it MarkAround looks: the longest needle less one, ignoring case the
  // bytes of the characters around the change and of a cut window too.
  [[nodiscard]] std::size_t Reach() const;

  // Unmarks every row, for another text.
  void Clear();

  // Marks the rows that occur in `text`: the text itself, or, ignoring case, its image.
  void MarkIn(std::string_view text);

  // Marks the rows that occur in `text` around its changes: at each of `starts` begins an
  // inserted text of `inserted` bytes (0 for a deletion: the bytes there were apart).
  // `text` is the text itself, not its image, whatever the case; ignoring case it begins
  // where a character begins.
  void MarkAround(std::string_view text, std::span<const std::size_t> starts, std::size_t inserted);

 private:
  // Marks the rows that occur in the whole `text` of MarkAround.
  void MarkInWhole(std::string_view text);
  // Marks the rows that occur in windows_, or in its image.
  void MarkInWindows();

  const RowScan& scan_;
  const CharacterSet* images_in_;
  std::unique_ptr<LiteralScan::Scratch> scratch_;
  std::vector<char> may_occur_;
  std::string windows_;  // the windows around changes, put end to end for one scan
};

}  // namespace mutatesto
