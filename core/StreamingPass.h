// SPDX-License-Identifier: GPL-3.0-or-later
// Running a whole table of find/replace pairs over a text that comes in pieces.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "CharacterSet.h"
#include "SubstitutionPass.h"

namespace mutatesto {

// The pass of RunSubstitutionPass over a text given a piece at a time, whose result comes
// out a piece at a time: the same bytes and the same row counts, whatever the pieces. Each
// row holds back only the few bytes at the end of what it has seen that an occurrence could
// still start in, so the whole text is never in memory at once and the pieces stay in the
// processor's cache from row to row.
//
// Only for exact matching in a set without lead bytes (see CanStream): there whether a
// candidate begins inside a character is told by the few bytes around it.
class StreamingPass final {
 public:
  [[nodiscard]] static bool CanStream(bool ignore_case, const CharacterSet& charset);

  StreamingPass(const SubstitutionTable& table, PassDirection direction,
                const CharacterSet& charset);

  // Takes the next bytes of the text and appends to `result` the bytes of the result that
  // no later byte can change.
  void Feed(std::string_view bytes, std::string& result);

  // Ends the text: appends the rest of the result.
  void Finish(std::string& result);

  // How many occurrences each row of the table has replaced so far, in table order.
  [[nodiscard]] const std::vector<std::size_t>& RowCounts() const { return row_counts_; }

  // The bytes reserved by all rows for what they hold back: bounded by the find texts,
  // whatever the size of the pieces.
  [[nodiscard]] std::size_t HeldCapacity() const;

 private:
  struct Row {
    std::size_t table_row;
    std::string find;
    std::string replace;
    std::string held;  // bytes seen but not settled yet
  };

  void Run(std::string_view bytes, bool at_end, std::string& result);
  void RunRow(Row& row, std::string_view bytes, bool at_end, std::string& out);

  const CharacterSet& charset_;
  std::vector<Row> rows_;  // the rows with a find text, in order
  std::vector<std::size_t> row_counts_;
  std::string between_[2];  // what one row gives the next
  std::string joined_;      // a row's held bytes and the new ones, for one row at a time
};

}  // namespace mutatesto
