// SPDX-License-Identifier: GPL-3.0-or-later
#include "StreamedFile.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <string_view>
#include <utility>

#include "GiveAndTake.h"
#include "ResultSink.h"
#include "StreamingPass.h"

namespace mutatesto::batch {
namespace {

// Read a piece this size at a time: it stays in the processor's cache from row to row.
constexpr std::size_t kReadPiece = std::size_t{1} << 20;
// Hand the result over once this much has come, in whole blocks, so that it goes straight
// to the disk (see WriteAllPastTheCache).
constexpr std::size_t kWritePiece = std::size_t{32} << 20;
constexpr std::size_t kBlock = 4096;

std::size_t Sum(const std::vector<std::size_t>& counts) {
  return std::accumulate(counts.begin(), counts.end(), std::size_t{0});
}

// From this size on a file's rows are shared out between two threads: the first half of the
// rows runs on the thread that reads, the rest, with the writing, on another.
constexpr std::size_t kTwoThreadsFrom = std::size_t{64} << 20;

SubstitutionTable RowsOf(const SubstitutionTable& table, std::size_t begin, std::size_t end) {
  return SubstitutionTable(table.begin() + static_cast<std::ptrdiff_t>(begin),
                           table.begin() + static_cast<std::ptrdiff_t>(end));
}

// The last rows of the table and the writing, fed what the rows before them gave.
class LastRows final {
 public:
  LastRows(StreamingPass& rows, ResultSink& sink) : rows_(rows), sink_(sink) {}

  // `replaced_before`: what the rows before had replaced up to the end of `bytes`.
  void Feed(std::string_view bytes, std::size_t replaced_before) {
    rows_.Feed(bytes, result_);
    if (result_.size() >= kWritePiece) {
      sink_.Take(result_, result_.size() / kBlock * kBlock,
                 replaced_before + Sum(rows_.RowCounts()));
    }
  }

  void Finish(std::size_t replaced_before) {
    rows_.Finish(result_);
    sink_.Take(result_, result_.size(), replaced_before + Sum(rows_.RowCounts()));
  }

 private:
  StreamingPass& rows_;
  ResultSink& sink_;
  std::string result_;
};

// Reads the file to its end a piece at a time, handing each piece to `take` and telling
// `read_progress`; returns the number of bytes read.
template <typename Take>
std::uint64_t ReadPieces(SourceFile& source, std::size_t size, const ReadProgress& read_progress,
                         Take take) {
  std::string piece(std::min(kReadPiece, size + 1), '\0');  // a small file in one read
  std::uint64_t read = 0;
  for (;;) {
    const std::size_t got = source.ReadSome(piece.data(), piece.size());
    if (got == 0) return read;
    read += got;
    if (read_progress) read_progress(got);
    if (!take(std::string_view(piece.data(), got))) return read;
  }
}

// What the first rows give the last ones.
struct FirstRowsPiece {
  std::string bytes;
  std::size_t replaced = 0;  // replacements the first rows had made up to this piece
  bool last = false;         // the text ends with this piece
};

// The first rows here, the last rows and the writing on a thread of their own. A failure
// on either side stops both and is thrown here.
std::uint64_t RunOnTwoThreads(SourceFile& source, std::size_t size,
                              const ReadProgress& read_progress, StreamingPass& first_rows,
                              LastRows& last_rows) {
  HandOver<FirstRowsPiece> hand_over;
  std::uint64_t read = 0;
  GiveAndTake(
      hand_over, OwnThread::Taker,
      [&] {
        std::string out;
        read = ReadPieces(source, size, read_progress, [&](std::string_view piece) {
          first_rows.Feed(piece, out);
          return hand_over.Give({std::exchange(out, {}), Sum(first_rows.RowCounts())});
        });
        first_rows.Finish(out);
        hand_over.Give({std::move(out), Sum(first_rows.RowCounts()), true});
      },
      [&] {
        for (;;) {
          std::optional<FirstRowsPiece> piece = hand_over.Take();
          if (!piece) return;  // the first rows failed
          last_rows.Feed(piece->bytes, piece->replaced);
          if (piece->last) {
            last_rows.Finish(piece->replaced);
            return;
          }
        }
      });
  return read;
}

}  // namespace

bool CanStream(const BatchSettings& settings, const CharacterSet& charset) {
  return !settings.crlf && StreamingPass::CanStream(settings.ignore_case, charset);
}

void StreamFile(SourceFile& source, const BatchSettings& settings, const CharacterSet& charset,
                const ReadProgress& read_progress, StartedFile& started) {
  FileOutcome& outcome = started.outcome;
  const auto size = static_cast<std::size_t>(source.Size());
  const SubstitutionTable& table = settings.table;
  const std::size_t split = size >= kTwoThreadsFrom ? table.size() / 2 : 0;
  StreamingPass first_rows(RowsOf(table, 0, split), settings.direction, charset, size);
  StreamingPass rest(RowsOf(table, split, table.size()), settings.direction, charset, size);
  ResultSink sink(source, settings.dry_run, started);
  LastRows last_rows(rest, sink);
  try {
    if (split == 0) {
      outcome.bytes_read = ReadPieces(source, size, read_progress, [&](std::string_view piece) {
        last_rows.Feed(piece, 0);
        return true;
      });
      last_rows.Finish(0);
    } else {
      outcome.bytes_read = RunOnTwoThreads(source, size, read_progress, first_rows, last_rows);
    }
  } catch (...) {
    started.replacement.reset();
    throw;
  }
  std::vector<std::size_t> row_counts = first_rows.RowCounts();
  row_counts.insert(row_counts.end(), rest.RowCounts().begin(), rest.RowCounts().end());
  outcome.replaced_rows = RowsThatReplaced(row_counts);
  outcome.changed = sink.Changed(outcome.bytes_read);
  if (!outcome.changed) started.replacement.reset();
}

}  // namespace mutatesto::batch
