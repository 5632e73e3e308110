// SPDX-License-Identifier: GPL-3.0-or-later
// What a CompiledTable holds for the passes: each row's needle and replacement in the
// table's direction, and the row scans built so far.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "CompiledTable.h"
#include "InternalOnly.h"
#include "RowFilter.h"

namespace mutatesto {

struct CompiledTable::Rows {
  Rows(SubstitutionTable table, PassDirection direction, Case match, const CharacterSet& charset,
       RowFilterUse filter_use, InstructionSet search_set);

  [[nodiscard]] std::size_t Size() const { return table.size(); }
  // What row `row` looks for, and what it puts in its place.
  [[nodiscard]] std::string_view Needle(std::size_t row) const {
    return direction == PassDirection::Forward ? table[row].FindText : table[row].ReplaceText;
  }
  [[nodiscard]] std::string_view Replacement(std::size_t row) const {
    return direction == PassDirection::Forward ? table[row].ReplaceText : table[row].FindText;
  }
  // The needle as the search compares it: its upper-case image under Case::Ignore.
  [[nodiscard]] std::string_view Sought(std::size_t row) const {
    return match == Case::Ignore ? std::string_view(images_[row]) : Needle(row);
  }

  // The scan over the rows from `begin` to before `end` (row begin + i is its row i) for a
  // text of about `text_size` bytes: built by the first pass that asks for it, the others
  // waiting for it meanwhile, and kept; nullptr when a filter does not pay.
  [[nodiscard]] const RowScan* ScanOf(std::size_t begin, std::size_t end,
                                      std::size_t text_size) const;

  const SubstitutionTable table;
  const PassDirection direction;
  const Case match;
  const CharacterSet charset;
  const RowFilterUse filter_use;
  const InstructionSet search_set;

 private:
  struct BuiltScan {
    std::size_t begin;
    std::size_t end;
    LiteralScanKind kind;
    std::once_flag built;
    std::unique_ptr<const RowScan> scan;
  };

  // What the scan looks for: the needles as the search compares them.
  [[nodiscard]] std::vector<std::string_view> ScannedNeedles(std::size_t begin,
                                                             std::size_t end) const;

  std::vector<std::string> images_;  // under Case::Ignore, each needle's image
  mutable std::mutex mutex_;         // guards the list of scans, not their building
  mutable std::deque<BuiltScan> scans_;
};

}  // namespace mutatesto
