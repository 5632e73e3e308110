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

#include "InternalOnly.h"
#include "LiteralScan.h"

namespace mutatesto {

// One look at the text tells which rows' needles occur in it at all. A row whose needle
// does not occur can only come to occur where an earlier row changes the text: inside or
// across an inserted text, or across the join a deletion makes. So after each change only
// the bytes around it are looked at again. A row marked may still find nothing (its
// occurrences may begin inside characters, or an earlier row may take them away); a row
// not marked finds nothing for sure.
class RowFilter final {
 public:
  // Whether a table of `rows` needles over a text of about `text_size` bytes is worth a
  // filter, and with which scan.
  [[nodiscard]] static std::optional<LiteralScanKind> ScanFor(std::size_t rows,
                                                               std::size_t text_size);

  // Row i looks for needles[i]; an empty needle never occurs.
  RowFilter(const std::vector<std::string_view>& needles, LiteralScanKind kind);

  [[nodiscard]] bool MayOccur(std::size_t row) const { return may_occur_[row] != 0; }

  // The bytes of the longest needle: no occurrence reaches further than this less one from
  // a change.
  [[nodiscard]] std::size_t Longest() const { return longest_; }

  // Marks the rows that occur in `text`.
  void MarkIn(std::string_view text);

  // Marks the rows that occur in `text` around its changes: at each of `starts` begins an
  // inserted text of `inserted` bytes (0 for a deletion: the bytes there were apart).
  void MarkAround(std::string_view text, std::span<const std::size_t> starts,
                  std::size_t inserted);

 private:
  std::unique_ptr<LiteralScan> scan_;
  std::vector<char> may_occur_;
  std::string windows_;  // the windows around changes, put end to end for one scan
  std::size_t longest_ = 0;
};

// For tests: whether passes filter their rows when it pays (the default), never, or always
// with a given scan.
enum class RowFilterUse { WhenItPays, Never, AlwaysHashed, AlwaysHyperscan };
void ChooseRowFilterUse(RowFilterUse use);
[[nodiscard]] RowFilterUse ChosenRowFilterUse();

}  // namespace mutatesto
