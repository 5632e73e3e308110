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
#include "LargeBuffer.h"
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

// What the pieces a thread previewed leave for the whole.
struct PiecesDone {
  std::vector<std::size_t> counts;
  std::vector<ChangedRange> ranges;
  bool changed = false;
};

class PiecesPreview final {
 public:
  PiecesPreview(std::string_view text, const CompiledTable& table, std::size_t most_ranges,
                const PreviewStop& stop, std::vector<std::size_t> cuts, bool two_threads)
      : two_threads_(two_threads),
        text_(text),
        table_(table),
        most_ranges_(most_ranges),
        stop_(stop),
        starts_(std::move(cuts)) {
    starts_.insert(starts_.begin(), 0);
    for (std::size_t piece = 0; piece < starts_.size(); ++piece) {
      longest_ = std::max(longest_, End(piece) - starts_[piece]);
    }
    piece_stop_ = [this] { return stopped_.load() || (stop_ && stop_()); };
  }

  PassPreview Run() {
    // On two threads the first half of the pieces is previewed on one, the second on the
    // other, so that each thread's ranges come in order.
    const std::size_t pieces = starts_.size();
    PiecesDone first;
    PiecesDone second;
    // Room for all the ranges there may be, taken at once: the second thread's are put after
    // the first's in it.
    first.ranges.reserve(std::min(most_ranges_, text_.size()) + 1);
    AdviseLarge(first.ranges.data(), first.ranges.capacity() * sizeof(ChangedRange), 0);
    if (two_threads_) {
      second.ranges.reserve(std::min(most_ranges_, text_.size()) / 2 + 1);
      AdviseLarge(second.ranges.data(), second.ranges.capacity() * sizeof(ChangedRange), 0);
    }
    if (two_threads_) {
      try {
        give_and_take_internal::RunBeside([&] { Work(pieces / 2, pieces, second); },
                                          [&] { Work(0, pieces / 2, first); });
      } catch (const std::system_error&) {
        // No second thread: this one does it all.
        Work(0, pieces, first);
      }
    } else {
      Work(0, pieces, first);
    }
    PassPreview result;
    if (stopped_.load()) {
      result.Stopped = true;
      return result;
    }
    for (std::size_t row = 0; row < second.counts.size(); ++row) {
      first.counts[row] += second.counts[row];
    }
    result.RowCounts = std::move(first.counts);
    result.Changed = first.changed || second.changed;
    result.RangesComplete = !over_.load();
    if (result.RangesComplete) {
      result.Ranges = std::move(first.ranges);
      result.Ranges.insert(result.Ranges.end(), second.ranges.begin(), second.ranges.end());
    }
    return result;
  }

 private:
  [[nodiscard]] std::size_t End(std::size_t piece) const {
    return piece + 1 < starts_.size() ? starts_[piece + 1] : text_.size();
  }

  // Previews the pieces from `begin` to before `end` one after the other, into `done`.
  void Work(std::size_t begin, std::size_t end, PiecesDone& done) {
    try {
      done.counts.assign(table_.Table().size(), 0);
      PreviewComposer composer(table_, most_ranges_, piece_stop_, text_.size(), longest_);
      for (std::size_t piece = begin; piece < end && !stopped_.load(); ++piece) {
        const std::size_t at = starts_[piece];
        const std::size_t ranges_before = done.ranges.size();
        const PassPreview preview = composer.Run(text_.substr(at, End(piece) - at), at,
                                                 over_.load() ? nullptr : &done.ranges);
        if (preview.Stopped) {
          stopped_ = true;
          return;
        }
        for (std::size_t row = 0; row < done.counts.size(); ++row) {
          done.counts[row] += preview.RowCounts[row];
        }
        done.changed = done.changed || preview.Changed;
        const std::size_t added = done.ranges.size() - ranges_before;
        if (!preview.RangesComplete || ranges_.fetch_add(added) + added > most_ranges_) {
          over_ = true;
        }
        if (over_.load() && !done.ranges.empty()) done.ranges = {};
      }
    } catch (...) {
      stopped_ = true;  // the other thread has no more to do either
      throw;
    }
  }

  bool two_threads_;
  std::string_view text_;
  const CompiledTable& table_;
  std::size_t most_ranges_;
  const PreviewStop& stop_;
  PreviewStop piece_stop_;
  std::vector<std::size_t> starts_;     // where each piece begins
  std::size_t longest_ = 0;             // the longest piece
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
                            std::size_t most_ranges, const PreviewStop& stop, std::size_t piece,
                            std::uint64_t two_threads_from) {
  std::vector<std::size_t> cuts = PreviewCuts(text, table, piece);
  if (cuts.empty()) return ComposedPreview(text, table, most_ranges, stop, text.size());
  const bool two_threads = text.size() >= two_threads_from;
  return PiecesPreview(text, table, most_ranges, stop, std::move(cuts), two_threads).Run();
}

}  // namespace mutatesto
