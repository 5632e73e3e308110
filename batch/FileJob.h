// SPDX-License-Identifier: GPL-3.0-or-later
// One file of a batch run: read it, run the pass, write it back safely.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CompiledTable.h"
#include "RunList.h"
#include "SafeRewrite.h"
#include "SubstitutionPass.h"

namespace mutatesto::batch {

// What is done to every file of a run, besides its pass.
struct BatchSettings {
  bool crlf = false;     // line breaks made CR LF before the pass, as the window does
  bool dry_run = false;  // nothing written
  bool diff = false;     // nothing written; each change told as a unified diff
  bool binary = false;   // walked files with a zero byte are run over too
};

// The name that stands for standard input and output.
inline constexpr char kStandardStreams[] = "-";

// How many times one row of the table replaced something in a file.
struct RowReplacements {
  std::size_t row = 0;    // from 0, in table order
  std::size_t count = 0;  // more than 0
};

// The rows of `row_counts` (one count a row of the table) that replaced something, in
// table order: as many as there are, however long the table.
[[nodiscard]] std::vector<RowReplacements> RowsThatReplaced(
    const std::vector<std::size_t>& row_counts);

// How one file went.
struct FileOutcome {
  bool failed = false;
  // Why it failed, without the file's name; empty where not even the words could be made:
  // out of memory.
  std::string error;
  std::vector<RowReplacements> replaced_rows;  // the rows that replaced something
  bool line_breaks_changed = false;            // --crlf changed some line break
  bool changed = false;                        // the new bytes differ from the old ones
  std::uint64_t bytes_read = 0;
  std::string output;              // for standard input: the bytes for standard output
  std::string diff;                // with --diff: the change as a unified diff, empty when none
  bool skipped_as_binary = false;  // a walked file with a zero byte near its start
  // Where the file was saved by a rename: the flush of its folder, which puts its name on the
  // disk, still owed (see SettleFile).
  OwedFolderFlush name_flush;
};

// Told of the bytes of a file as they are read, on the thread that reads them.
using ReadProgress = std::function<void(std::size_t bytes)>;

// A file whose pass has run and whose new bytes, if any, are handed to a safe rewrite that
// holds the file's exclusive lock, waiting to be flushed to the disk and made the file's
// own. The rewrite comes from the pass's ResultSink, which began it, only where the
// result differs from the file, and goes only to FinishFile, which commits it.
struct StartedFile {
  FileOutcome outcome;
  std::optional<SafeRewrite> rewrite;
};

// Runs the pass of `table` (compiled once for the run, with the run's character set) over
// the file `index` of `files`, opened where RunList::Locate finds it (a walked file through
// the folder the walk opened) and read under an exclusive lock (shared in a dry run, --diff
// included), and, unless a dry run, hands the result to a SafeRewrite over that file when
// it differs from the file's bytes. A file named as what a save leaves beside another
// (SaveNameRefusalText), or left part new and part old by a killed save (SourceFile::Open),
// fails before it is read, in a dry run too. The file's bytes are kept as they are apart from
// the replacements and, with `crlf`, the line breaks. For kStandardStreams it reads standard
// input to its end and leaves the result, changed or not, in `output` (none in a dry run).
// Holds the file's text in memory only until it returns. Never throws: a failure, of the
// file, of memory or of a thread it starts, is told in the outcome, and the file is then left
// as it was.
[[nodiscard]] StartedFile StartFile(const RunList& files, std::size_t index,
                                    const BatchSettings& settings, const CompiledTable& table,
                                    const ReadProgress& read_progress = nullptr);

// Makes the new bytes of a started file its own (SafeRewrite::CommitOwingFolderFlush),
// unless another program changed the file since it was read, leaving the flush of its
// folder owed in the outcome, so that the flush can serve the files saved meanwhile. Never
// throws: a failure leaves the file as Commit says and is told in the outcome.
[[nodiscard]] FileOutcome FinishFile(StartedFile started);

// Pays the outcome's folder flush, if owed, before the file is told: a failed flush fails the
// file as a failed last flush of its save. Never throws.
void SettleFile(FileOutcome& outcome, const std::string& name) noexcept;

}  // namespace mutatesto::batch
