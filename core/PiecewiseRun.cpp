// SPDX-License-Identifier: GPL-3.0-or-later
#include "PiecewiseRun.h"

#include <mutex>
#include <optional>
#include <utility>

#include "GiveAndTake.h"
#include "StreamingPass.h"

namespace mutatesto {
namespace {

// Tells `progress` how much of the text is done, once per hundredth; nothing of an empty
// text, whose steps would have a total of 0.
class ProgressInBytes final {
 public:
  // Tells the start at once.
  ProgressInBytes(const PassProgress& progress, std::uint64_t total)
      : progress_(progress && total != 0 ? &progress : nullptr),
        total_(static_cast<std::size_t>(total)) {
    if (progress_) (*progress_)(PassStep{PassStep::Measure::Bytes, 0, total_});
  }

  void Tell(std::uint64_t done) {
    if (!progress_) return;
    // A source may give more than it said it would: the step stays within its total.
    const std::size_t within = static_cast<std::size_t>(std::min<std::uint64_t>(done, total_));
    const std::size_t hundredths = within / (total_ / 100 + 1);
    if (hundredths == told_) return;
    told_ = hundredths;
    (*progress_)(PassStep{PassStep::Measure::Bytes, within, total_});
  }

 private:
  const PassProgress* progress_;
  std::size_t total_;
  std::size_t told_ = 0;
};

std::vector<std::size_t> OnOneThread(PassSource& source, PassSink& sink, const CompiledTable& table,
                                     std::uint64_t text_size, const PassProgress& progress) {
  ProgressInBytes told(progress, text_size);
  StreamingPass rows(table, static_cast<std::size_t>(text_size));
  std::string& result = sink.Result();
  PassSoFar so_far;
  for (;;) {
    const std::string_view piece = source.Next(kPassPiece);
    if (piece.empty()) break;
    told.Tell(so_far.text_done);
    rows.Feed(piece, result);
    so_far.replaced = rows.Replaced();
    so_far.text_done += piece.size();
    sink.Grown(so_far);
  }
  rows.Finish(result);
  so_far.replaced = rows.Replaced();
  so_far.ended = true;
  sink.Grown(so_far);
  return rows.RowCounts();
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
  std::size_t replaced = 0;     // by the first rows, up to the end of these bytes
  std::uint64_t text_done = 0;  // the bytes of the text taken up to here
  bool last = false;
};

std::vector<std::size_t> OnTwoThreads(PassSource& source, PassSink& sink,
                                      const CompiledTable& table, std::uint64_t text_size,
                                      const PassProgress& progress) {
  const std::size_t rows = table.Table().size();
  const std::size_t split = rows / 2;
  const auto size = static_cast<std::size_t>(text_size);
  HandOver<FirstRowsPiece> hand_over;
  SparePieces spares;
  // Each half is made on its own thread: a long table's filter may take a while to build.
  std::optional<StreamingPass> first_rows;
  std::optional<StreamingPass> last_rows;
  GiveAndTake(
      hand_over, OwnThread::Giver,
      [&] {
        first_rows.emplace(table, 0, split, size);
        std::uint64_t taken = 0;
        for (;;) {
          const std::string_view bytes = source.Next(kPassPiece);
          if (bytes.empty()) break;
          taken += bytes.size();
          FirstRowsPiece piece{spares.Get()};
          first_rows->Feed(bytes, piece.bytes);
          piece.replaced = first_rows->Replaced();
          piece.text_done = taken;
          if (!hand_over.Give(std::move(piece))) return;
        }
        FirstRowsPiece end{{}, 0, taken, true};
        first_rows->Finish(end.bytes);
        end.replaced = first_rows->Replaced();
        hand_over.Give(std::move(end));
      },
      [&] {
        ProgressInBytes told(progress, text_size);
        last_rows.emplace(table, split, rows, size);
        std::string& result = sink.Result();
        PassSoFar so_far;
        for (;;) {
          std::optional<FirstRowsPiece> piece = hand_over.Take();
          if (!piece) return;  // the first rows failed
          told.Tell(so_far.text_done);
          last_rows->Feed(piece->bytes, result);
          if (piece->last) last_rows->Finish(result);
          so_far =
              PassSoFar{piece->replaced + last_rows->Replaced(), piece->text_done, piece->last};
          sink.Grown(so_far);
          if (piece->last) return;
          spares.Put(std::move(piece->bytes));
        }
      });
  std::vector<std::size_t> row_counts = first_rows->RowCounts();
  row_counts.insert(row_counts.end(), last_rows->RowCounts().begin(), last_rows->RowCounts().end());
  return row_counts;
}

}  // namespace

bool CanRunInPieces(const CompiledTable& table) { return StreamingPass::CanStream(table); }

std::vector<std::size_t> RunInPieces(PassSource& source, PassSink& sink, const CompiledTable& table,
                                     std::uint64_t text_size, const PassProgress& progress) {
  if (text_size >= kTwoThreadsFrom && table.Table().size() >= 2) {
    return OnTwoThreads(source, sink, table, text_size, progress);
  }
  return OnOneThread(source, sink, table, text_size, progress);
}

}  // namespace mutatesto
