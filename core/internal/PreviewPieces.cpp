// SPDX-License-Identifier: GPL-3.0-or-later
#include "PreviewPieces.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <system_error>
#include <utility>

#include "CompiledRows.h"
#include "ComposedPreview.h"
#include "GiveAndTake.h"
#include "PiecewiseRun.h"

namespace mutatesto {
namespace {

// How far past a multiple of the piece a cut is looked for.
constexpr std::size_t kWallSought = 4096;

// The bytes behind which the text may be cut (see PreviewCuts).
std::array<bool, 256> Walls(const CompiledTable::Rows& rows) {
  std::array<bool, 256> taken{};
  for (std::size_t row = 0; row < rows.Size(); ++row) {
    for (const char byte : rows.Sought(row)) taken[static_cast<unsigned char>(byte)] = true;
  }
  std::array<bool, 256> walls{};
  for (unsigned byte = 0; byte < 0x80; ++byte) {
    if (rows.charset.IsLeadByte(static_cast<unsigned char>(byte))) continue;
    // Ignoring case a row compares the byte's image: an ASCII byte is a character of its own,
    // whose image is the same wherever it stands.
    const std::string one(1, static_cast<char>(byte));
    const std::string searched =
        rows.match == Case::Ignore ? rows.charset.UpperCaseImage(one) : one;
    walls[byte] = searched.size() == 1 && !taken[static_cast<unsigned char>(searched[0])];
  }
  return walls;
}

// What the preview of one piece left for the whole: its ranges, placed in the whole text.
struct PieceOutcome {
  std::vector<ChangedRange> ranges;
  bool changed = false;
};

class PiecesPreview final {
 public:
  PiecesPreview(std::string_view text, const CompiledTable& table, std::size_t most_ranges,
                const PreviewStop& stop, std::vector<std::size_t> cuts)
      : text_(text),
        table_(table),
        most_ranges_(most_ranges),
        stop_(stop),
        starts_(std::move(cuts)),
        outcomes_(starts_.size() + 1) {
    starts_.insert(starts_.begin(), 0);
    piece_stop_ = [this] { return stopped_.load() || (stop_ && stop_()); };
  }

  PassPreview Run() {
    std::vector<std::size_t> counts(table_.Table().size(), 0);
    std::vector<std::size_t> second_counts(counts.size(), 0);
    if (text_.size() >= kTwoThreadsFrom) {
      try {
        give_and_take_internal::RunBeside([&] { Work(second_counts); }, [&] { Work(counts); });
      } catch (const std::system_error&) {
        // No second thread: this one does it all.
        Work(counts);
      }
    } else {
      Work(counts);
    }
    PassPreview result;
    if (stopped_.load()) {
      result.Stopped = true;
      return result;
    }
    for (std::size_t row = 0; row < counts.size(); ++row) counts[row] += second_counts[row];
    result.RowCounts = std::move(counts);
    result.RangesComplete = !over_.load();
    if (result.RangesComplete) result.Ranges.reserve(ranges_.load());
    for (PieceOutcome& outcome : outcomes_) {
      result.Changed = result.Changed || outcome.changed;
      if (result.RangesComplete) {
        result.Ranges.insert(result.Ranges.end(), outcome.ranges.begin(), outcome.ranges.end());
      }
      outcome = PieceOutcome{};
    }
    return result;
  }

 private:
  // Previews the pieces not taken yet, one after the other, adding their counts to `counts`.
  void Work(std::vector<std::size_t>& counts) {
    try {
      for (std::size_t piece = next_++; piece < outcomes_.size() && !stopped_.load();
           piece = next_++) {
        const std::size_t begin = starts_[piece];
        const std::size_t end = piece + 1 < starts_.size() ? starts_[piece + 1] : text_.size();
        PassPreview preview = ComposedPreview(text_.substr(begin, end - begin), table_,
                                              most_ranges_, piece_stop_, text_.size());
        if (preview.Stopped) {
          stopped_ = true;
          return;
        }
        for (std::size_t row = 0; row < counts.size(); ++row) counts[row] += preview.RowCounts[row];
        PieceOutcome& outcome = outcomes_[piece];
        outcome.changed = preview.Changed;
        const std::size_t before = ranges_.fetch_add(preview.Ranges.size());
        if (!preview.RangesComplete || before + preview.Ranges.size() > most_ranges_) over_ = true;
        if (over_.load()) continue;
        for (ChangedRange& range : preview.Ranges) {
          range.begin += begin;
          range.end += begin;
        }
        outcome.ranges = std::move(preview.Ranges);
      }
    } catch (...) {
      stopped_ = true;  // the other thread has no more to do either
      throw;
    }
  }

  std::string_view text_;
  const CompiledTable& table_;
  std::size_t most_ranges_;
  const PreviewStop& stop_;
  PreviewStop piece_stop_;
  std::vector<std::size_t> starts_;  // where each piece begins
  std::vector<PieceOutcome> outcomes_;
  std::atomic<std::size_t> next_{0};    // the next piece to take
  std::atomic<std::size_t> ranges_{0};  // all the pieces' ranges so far
  std::atomic<bool> over_{false};       // the ranges are given up
  std::atomic<bool> stopped_{false};
};

}  // namespace

std::vector<std::size_t> PreviewCuts(std::string_view text, const CompiledTable& table,
                                     std::size_t piece) {
  std::vector<std::size_t> cuts;
  const CompiledTable::Rows& rows = table.rows();
  if (text.size() <= piece || (rows.match == Case::Ignore && rows.charset.HasLeadBytes())) {
    return cuts;
  }
  const std::array<bool, 256> walls = Walls(rows);
  for (std::size_t from = piece; from < text.size();) {
    // The first wall at or after `from - 1`, with a byte of the text after it.
    const std::size_t sought_end = std::min(text.size() - 1, from - 1 + kWallSought);
    std::size_t at = from - 1;
    while (at < sought_end && !walls[static_cast<unsigned char>(text[at])]) ++at;
    if (at == sought_end) {
      from += piece;
      continue;
    }
    cuts.push_back(at + 1);
    from = at + 1 + piece;
  }
  return cuts;
}

PassPreview PreviewInPieces(std::string_view text, const CompiledTable& table,
                            std::size_t most_ranges, const PreviewStop& stop, std::size_t piece) {
  std::vector<std::size_t> cuts = PreviewCuts(text, table, piece);
  if (cuts.empty()) return ComposedPreview(text, table, most_ranges, stop, text.size());
  return PiecesPreview(text, table, most_ranges, stop, std::move(cuts)).Run();
}

}  // namespace mutatesto
