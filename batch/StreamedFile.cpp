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

// The file read as the pass asks for its pieces.
class FileSource final : public PassSource {
 public:
  FileSource(SourceFile& source, const ReadProgress& read_progress)
      : source_(source), read_progress_(read_progress) {}

  std::string_view Next(std::size_t most) override {
    // A small file in one read, which the next read tells has ended.
    piece_.resize(std::min<std::uint64_t>(most, source_.Size() + 1));
    const std::size_t got = source_.ReadSome(piece_.data(), piece_.size());
    read_ += got;
    if (got != 0 && read_progress_) read_progress_(got);
    return std::string_view(piece_.data(), got);
  }

  [[nodiscard]] std::uint64_t BytesRead() const { return read_; }

 private:
  SourceFile& source_;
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
  FileSource text(source, read_progress);
  ResultSink sink(source, settings.dry_run, started);
  std::vector<std::size_t> row_counts;
  try {
    row_counts = RunInPieces(text, sink, table, source.Size());
  } catch (...) {
    started.replacement.reset();
    throw;
  }
  outcome.bytes_read = text.BytesRead();
  outcome.replaced_rows = RowsThatReplaced(row_counts);
  outcome.changed = sink.Changed(outcome.bytes_read);
  if (!outcome.changed) started.replacement.reset();
}

}  // namespace mutatesto::batch
