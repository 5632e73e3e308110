// SPDX-License-Identifier: GPL-3.0-or-later
#include "StreamedFile.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "PiecewiseRun.h"
#include "ResultSink.h"

namespace mutatesto::batch {
namespace {

// While the result is the same as the file so far, it is never more than the pieces on
// their way between the two threads and a row's find or replace text behind or ahead of
// what was read; past this it is taken to differ rather than kept to compare.
constexpr std::uint64_t kMostAhead = std::uint64_t{16} << 20;

// The file read as the pass asks for its pieces, each also given to the sink to compare.
class FileSource final : public PassSource {
 public:
  FileSource(SourceFile& source, ResultSink& sink, const ReadProgress& read_progress)
      : source_(source), sink_(sink), read_progress_(read_progress) {}

  std::string_view Next(std::size_t most) override {
    // A small file in one read, which the next read tells has ended.
    piece_.resize(std::min<std::uint64_t>(most, source_.Size() + 1));
    const std::size_t got = source_.ReadSome(piece_.data(), piece_.size());
    read_ += got;
    if (got != 0 && read_progress_) read_progress_(got);
    const std::string_view bytes(piece_.data(), got);
    sink_.Read(bytes);
    return bytes;
  }

  [[nodiscard]] std::uint64_t BytesRead() const { return read_; }

 private:
  SourceFile& source_;
  ResultSink& sink_;
  const ReadProgress& read_progress_;
  std::string piece_;
  std::uint64_t read_ = 0;
};

}  // namespace

bool CanStream(const BatchSettings& settings, const CompiledTable& table) {
  return !settings.crlf && CanRunInPieces(table);
}

void StreamFile(SourceFile& source, const BatchSettings& settings, const CompiledTable& table,
                const ReadProgress& read_progress, StartedFile& started) {
  FileOutcome& outcome = started.outcome;
  ResultSink sink(settings.dry_run ? nullptr : &source, kMostAhead);
  FileSource text(source, sink, read_progress);
  const std::vector<std::size_t> row_counts = RunInPieces(text, sink, table, source.Size());
  outcome.bytes_read = text.BytesRead();
  outcome.replaced_rows = RowsThatReplaced(row_counts);
  outcome.changed = sink.Changed();
  if (std::optional<SafeRewrite> save = sink.TakeSave()) {
    started.rewrite.emplace(std::move(*save));
  }
}

}  // namespace mutatesto::batch
