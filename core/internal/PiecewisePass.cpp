// SPDX-License-Identifier: GPL-3.0-or-later
#include "PiecewisePass.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "GiveAndTake.h"
#include "LargeBuffer.h"
#include "StreamingPass.h"

namespace mutatesto {
namespace {

// Pieces small enough for all rows to find them in the processor's cache.
constexpr std::size_t kPiece = std::size_t{128} << 10;
// From this size on the rows are shared out between two threads.
constexpr std::size_t kTwoThreadsFrom = std::size_t{8} << 20;

// Tells `progress` how much of the text is done, once per hundredth; nothing of an empty
// text, whose steps would have a total of 0.
class ProgressInBytes final {
 public:
  // Tells the start at once.
  ProgressInBytes(const PassProgress& progress, std::size_t total)
      : progress_(progress && total != 0 ? &progress : nullptr), total_(total) {
    if (progress_) (*progress_)(PassStep{PassStep::Measure::Bytes, 0, total_});
  }

  void Tell(std::size_t done) {
    if (!progress_) return;
    const std::size_t hundredths = done / (total_ / 100 + 1);
    if (hundredths == told_) return;
    told_ = hundredths;
    (*progress_)(PassStep{PassStep::Measure::Bytes, done, total_});
  }

 private:
  const PassProgress* progress_;
  std::size_t total_;
  std::size_t told_ = 0;
};

std::string ReservedResult(std::size_t text_size) {
  std::string result;
  ReserveLarge(result, text_size + text_size / 4 + kPiece, text_size);
  return result;
}

PassResult Outcome(std::string_view text, std::string result, std::vector<std::size_t> row_counts) {
  const bool replaced = std::any_of(row_counts.begin(), row_counts.end(),
                                    [](std::size_t count) { return count != 0; });
  // Byte for byte: rows may have undone each other.
  const bool same = !replaced || result == text;
  return PassResult{std::move(result), same ? PassOutcome::NotFound : PassOutcome::Changed,
                    std::move(row_counts)};
}

PassResult OnOneThread(std::string_view text, const SubstitutionTable& table,
                       PassDirection direction, const CharacterSet& charset,
                       const PassProgress& progress) {
  ProgressInBytes told(progress, text.size());
  StreamingPass pass(table, direction, charset, text.size());
  std::string result = ReservedResult(text.size());
  for (std::size_t at = 0; at < text.size(); at += kPiece) {
    told.Tell(at);
    pass.Feed(text.substr(at, kPiece), result);
  }
  pass.Finish(result);
  return Outcome(text, std::move(result), pass.RowCounts());
}

// Buffers the second half of the rows is done with, for the first half to fill again:
// fresh memory for every piece would cost the kernel's clearing of its pages.
class SparePieces final {
 public:
  std::string Get() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (spares_.empty()) return {};
    std::string spare = std::move(spares_.back());
    spares_.pop_back();
    spare.clear();
    return spare;
  }

  void Put(std::string spare) {
    const std::lock_guard<std::mutex> lock(mutex_);
    spares_.push_back(std::move(spare));
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> spares_;
};

// What the first half of the rows gives the second.
struct FirstRowsPiece {
  std::string bytes;
  std::size_t text_done = 0;  // how much of the text the first rows have taken
  bool last = false;
};

PassResult OnTwoThreads(std::string_view text, const SubstitutionTable& table, std::size_t split,
                        PassDirection direction, const CharacterSet& charset,
                        const PassProgress& progress) {
  const auto split_at = table.begin() + static_cast<std::ptrdiff_t>(split);
  HandOver<FirstRowsPiece> hand_over;
  SparePieces spares;
  // Each half is made on its own thread: a long table's filter takes a while to build.
  std::optional<StreamingPass> first_rows;
  std::optional<StreamingPass> last_rows;
  std::string result;
  GiveAndTake(
      hand_over, OwnThread::Giver,
      [&] {
        first_rows.emplace(SubstitutionTable(table.begin(), split_at), direction, charset,
                           text.size());
        for (std::size_t at = 0; at < text.size(); at += kPiece) {
          FirstRowsPiece piece{spares.Get()};
          first_rows->Feed(text.substr(at, kPiece), piece.bytes);
          piece.text_done = std::min(text.size(), at + kPiece);
          if (!hand_over.Give(std::move(piece))) return;
        }
        FirstRowsPiece end{{}, text.size(), true};
        first_rows->Finish(end.bytes);
        hand_over.Give(std::move(end));
      },
      [&] {
        ProgressInBytes told(progress, text.size());
        last_rows.emplace(SubstitutionTable(split_at, table.end()), direction, charset,
                          text.size());
        result = ReservedResult(text.size());
        for (;;) {
          std::optional<FirstRowsPiece> piece = hand_over.Take();
          if (!piece) return;  // the first rows failed
          last_rows->Feed(piece->bytes, result);
          told.Tell(piece->text_done);
          if (piece->last) {
            last_rows->Finish(result);
            return;
          }
          spares.Put(std::move(piece->bytes));
        }
      });
  std::vector<std::size_t> row_counts = first_rows->RowCounts();
  row_counts.insert(row_counts.end(), last_rows->RowCounts().begin(), last_rows->RowCounts().end());
  return Outcome(text, std::move(result), std::move(row_counts));
}

}  // namespace

PassResult RunPiecewise(std::string_view text, const SubstitutionTable& table,
                        PassDirection direction, const CharacterSet& charset,
                        const PassProgress& progress) {
  if (text.size() >= kTwoThreadsFrom && table.size() >= 2) {
    return OnTwoThreads(text, table, table.size() / 2, direction, charset, progress);
  }
  return OnOneThread(text, table, direction, charset, progress);
}

}  // namespace mutatesto
