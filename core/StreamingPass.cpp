// SPDX-License-Identifier: GPL-3.0-or-later
#include "StreamingPass.h"

#include <algorithm>
#include <span>

#include "OccurrenceBatches.h"
#include "OccurrenceSearch.h"
#include "Utf8Sequence.h"

namespace mutatesto {
namespace {

// A candidate is settled once the needle and the three bytes around its start that tell
// whether it begins inside a UTF-8 sequence are all there.
constexpr std::size_t kCharacterReach = 4;

}  // namespace

bool StreamingPass::CanStream(bool ignore_case, const CharacterSet& charset) {
  return !ignore_case && !charset.HasLeadBytes();
}

StreamingPass::StreamingPass(const SubstitutionTable& table, PassDirection direction,
                             const CharacterSet& charset)
    : charset_(charset), row_counts_(table.size(), 0) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    const bool forward = direction == PassDirection::Forward;
    const std::string& find = forward ? table[i].FindText : table[i].ReplaceText;
    const std::string& replace = forward ? table[i].ReplaceText : table[i].FindText;
    if (!find.empty()) rows_.push_back(Row{i, find, replace, {}});
  }
}

void StreamingPass::Feed(std::string_view bytes, std::string& result) { Run(bytes, false, result); }

void StreamingPass::Finish(std::string& result) { Run({}, true, result); }

void StreamingPass::Run(std::string_view bytes, bool at_end, std::string& result) {
  if (rows_.empty()) {
    result.append(bytes);
    return;
  }
  std::string_view input = bytes;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const bool last = i + 1 == rows_.size();
    std::string& out = last ? result : between_[i % 2];
    if (!last) out.clear();
    RunRow(rows_[i], input, at_end, out);
    input = out;
  }
}

// Occurrences are taken one after the other from the start of what the row holds, as over
// the whole text, but only those that start where every byte that decides them has come.
// The row then keeps back the bytes from the first unsettled candidate on, moved back to
// the start of a character so that a candidate's look back never needs a byte before them.
void StreamingPass::RunRow(Row& row, std::string_view bytes, bool at_end, std::string& out) {
  // The new bytes are searched where they stand unless some are held from before.
  const bool held_before = !row.held.empty();
  if (held_before) row.held.append(bytes);
  const std::string_view text = held_before ? std::string_view(row.held) : bytes;
  const std::size_t needed = std::max(row.find.size(), kCharacterReach);
  std::size_t settled = text.size();
  if (!at_end) settled = text.size() >= needed ? text.size() - needed + 1 : 0;

  OccurrenceFinder finder(text, row.find, charset_);
  std::size_t read = 0;  // the bytes before this are in `out`
  std::size_t batch[kOccurrenceBatch];
  std::size_t& count = row_counts_[row.table_row];
  for (bool more = true; more;) {
    const std::size_t found = finder.NextBatch(read, batch, kOccurrenceBatch);
    more = found == kOccurrenceBatch;
    for (const std::size_t at : std::span<const std::size_t>(batch, found)) {
      if (at >= settled) {
        more = false;
        break;
      }
      out.append(text.substr(read, at - read));
      out.append(row.replace);
      read = at + row.find.size();
      ++count;
    }
  }

  std::size_t keep = std::max(read, settled);
  if (charset_.kind() == CharacterSet::Kind::Utf8) {
    while (keep > read && keep < text.size() &&
           utf8::IsContinuation(static_cast<unsigned char>(text[keep]))) {
      --keep;
    }
  }
  out.append(text.substr(read, keep - read));
  if (held_before) {
    row.held.erase(0, keep);
  } else {
    row.held.assign(text.substr(keep));
  }
}

}  // namespace mutatesto
