// SPDX-License-Identifier: GPL-3.0-or-later
#include "CompiledTable.h"

#include <utility>

#include "CompiledRows.h"

namespace mutatesto {

CompiledTable::Rows::Rows(SubstitutionTable table_, PassDirection direction_, Case match_,
                          const CharacterSet& charset_, RowFilterUse filter_use_,
                          InstructionSet search_set_)
    : table(std::move(table_)),
      direction(direction_),
      match(match_),
      charset(charset_),
      filter_use(filter_use_),
      search_set(search_set_) {
  // images_ runs parallel to the table's rows, so its order and length must match them. The images
  // are made once here; with Case::Exact the vector stays empty.
  if (match == Case::Ignore) {
    images_.reserve(table.size());
    for (std::size_t row = 0; row < table.size(); ++row) {
      images_.push_back(charset.UpperCaseImage(Needle(row)));
    }
  }
}

// Takes the half-open range [begin, end), so positions in the result count from `begin`: for 2 and
// 5 it holds three needles, and needle 0 is row 2. They are views, valid only while the strings
// behind them live.
std::vector<std::string_view> CompiledTable::Rows::ScannedNeedles(std::size_t begin,
                                                                  std::size_t end) const {
  std::vector<std::string_view> needles;
  needles.reserve(end - begin);
  for (std::size_t row = begin; row < end; ++row) {
    needles.push_back(Sought(row));
  }
  return needles;
}

const RowScan* CompiledTable::Rows::ScanOf(std::size_t begin, std::size_t end,
                                           std::size_t text_size) const {
  const auto kind = RowScanKindFor(filter_use, end - begin, text_size);
  // Null tells the caller that no scan is to be used for this range and text size.
  if (!kind) return nullptr;
  BuiltScan* slot = nullptr;
  {
    // The lock covers only finding or adding the slot. Building happens after it is released, so a
    // long build does not hold up threads that want another scan.
    const std::lock_guard<std::mutex> lock(mutex_);
    for (BuiltScan& built : scans_) {
      // The text size is not part of the key: sizes that lead to the same kind share one scan.
      if (built.begin == begin && built.end == end && built.kind == *kind) slot = &built;
    }
    // A deque keeps its elements where they are as it grows.
    if (slot == nullptr) slot = &scans_.emplace_back(begin, end, *kind);
  }
  // Two scans of a table build at once, each on the thread that needs it first.
  std::call_once(slot->built, [&] {
    slot->scan = std::make_unique<const RowScan>(ScannedNeedles(begin, end), *kind);
  });
  // The slot keeps ownership, so the pointer must not be used after these Rows are gone. call_once
  // has returned by now, so the scan is complete even if another thread built it.
  return slot->scan.get();
}

CompiledTable::CompiledTable(SubstitutionTable table, PassDirection direction, Case match,
                             const CharacterSet& charset, RowFilterUse filter_use,
                             InstructionSet search_set)
    : rows_(std::make_shared<const Rows>(std::move(table), direction, match, charset, filter_use,
                                         search_set)) {}

const SubstitutionTable& CompiledTable::Table() const { return rows_->table; }
PassDirection CompiledTable::Direction() const { return rows_->direction; }
Case CompiledTable::Match() const { return rows_->match; }
const CharacterSet& CompiledTable::Charset() const { return rows_->charset; }

bool CompiledTable::IsFor(const SubstitutionTable& table, PassDirection direction, Case match,
                          const CharacterSet& charset) const {
  // The table is compared last, since that may mean going through all its rows. Character sets
  // built separately from one locale can compare unequal, which makes this false although the
  // texts match.
  return rows_->direction == direction && rows_->match == match && rows_->charset == charset &&
         rows_->table == table;
}

}  // namespace mutatesto
