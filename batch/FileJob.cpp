// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileJob.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "FileError.h"
#include "LineBreaks.h"
#include "Report.h"
#include "ResultSink.h"
#include "SourceFile.h"
#include "StreamedFile.h"
#include "UnifiedDiff.h"

namespace mutatesto::batch {
namespace {

// Tells the bytes read and, with --crlf, gives the text its CR LF breaks.
std::string TakeText(std::string text, const BatchSettings& settings, const CharacterSet& charset,
                     const ReadProgress& read_progress, FileOutcome& outcome) {
  outcome.bytes_read = text.size();
  if (read_progress) read_progress(text.size());
  if (settings.crlf) {
    text = NormalizeLineBreaks(std::move(text), charset);
    // Normalising only ever adds bytes.
    outcome.line_breaks_changed = text.size() != outcome.bytes_read;
  }
  return text;
}

// How many edits made `result` other than the text read: the rows' replacements, and the
// line breaks --crlf changed.
std::size_t Edits(const PassResult& result, const FileOutcome& outcome) {
  std::size_t edits = outcome.line_breaks_changed ? 1 : 0;
  for (const std::size_t count : result.RowCounts) edits += count;
  return edits;
}

// Hands the whole result of a pass over the text read whole to `sink`, which tells whether
// it changed, and takes the save it began, if any, for its Commit.
void TakeResult(const PassResult& result, ResultSink& sink, StartedFile& started) {
  started.outcome.replaced_rows = RowsThatReplaced(result.RowCounts);
  sink.TakeWhole(result.Text, Edits(result, started.outcome));
  started.outcome.changed = sink.Changed();
  if (std::optional<SafeRewrite> save = sink.TakeSave()) {
    started.rewrite.emplace(std::move(*save));
  }
}

void PassWholeText(SourceFile& source, const BatchSettings& settings, const CompiledTable& table,
                   const ReadProgress& read_progress, StartedFile& started) {
  FileOutcome& outcome = started.outcome;
  ResultSink sink(settings.dry_run ? nullptr : &source);
  // Room for the pass to grow the text where it was read.
  std::string text = source.ReadRest(static_cast<std::size_t>(source.Size() / 4));
  // The text is edited where it was read: the sink keeps the bytes read to compare with.
  sink.Read(text);
  text = TakeText(std::move(text), settings, table.Charset(), read_progress, outcome);
  const PassResult result = RunSubstitutionPassInPlace(std::move(text), table);
  TakeResult(result, sink, started);
}

void PassStandardInput(const BatchSettings& settings, const CompiledTable& table,
                       const ReadProgress& read_progress, StartedFile& started) {
  FileOutcome& outcome = started.outcome;
  ResultSink sink(nullptr);
  std::string bytes = ReadToEnd(Descriptor::Duplicate(STDIN_FILENO), ShownName(kStandardStreams));
  sink.Read(bytes);
  const std::string text =
      TakeText(std::move(bytes), settings, table.Charset(), read_progress, outcome);
  PassResult result = RunSubstitutionPass(text, table);
  TakeResult(result, sink, started);
  if (!settings.dry_run) outcome.output = std::move(result.Text);
}

// --diff: the pass over a copy of the bytes read, and what it changes told as a diff of them.
void PassForDiff(std::string before, const std::string& name, const timespec& before_time,
                 const BatchSettings& settings, const CompiledTable& table,
                 const ReadProgress& read_progress, StartedFile& started) {
  FileOutcome& outcome = started.outcome;
  ResultSink sink(nullptr);
  const std::string text = TakeText(before, settings, table.Charset(), read_progress, outcome);
  const PassResult result = RunSubstitutionPass(text, table);
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  outcome.diff = UnifiedDiff(before, result.Text, name, before_time, now);
  sink.Read(before);
  TakeResult(result, sink, started);
}

// How much of a walked file is looked at for a zero byte, as grep does.
constexpr std::size_t kBinaryCheck = std::size_t{64} << 10;

bool StartsBinary(const SourceFile& source) {
  std::string start(std::min<std::uint64_t>(kBinaryCheck, source.Size()), '\0');
  start.resize(source.ReadSomeAt(start.data(), start.size(), 0));
  return start.find('\0') != std::string::npos;
}

// The file `index` open under `lock`, unless it is what a save leaves beside a file (its
// recovery copy, its staged file), which is refused (Refusal) before it is read. The name
// told is the one it has where links lead, so that a link to a recovery copy is refused too.
SourceFile OpenSource(const RunList& files, std::size_t index, SourceFile::Lock lock) {
  const FileAt file = files.Locate(index);
  if (std::string refusal = SaveNameRefusalText(file); !refusal.empty()) {
    throw Refusal(std::move(refusal));
  }
  return SourceFile::Open(file, lock);
}

void Run(const RunList& files, std::size_t index, const FileToRun& file,
         const BatchSettings& settings, const CompiledTable& table,
         const ReadProgress& read_progress, StartedFile& started) {
  const std::string& name = file.name;
  if (settings.diff) {
    if (name == kStandardStreams) {
      timespec now{};
      ::clock_gettime(CLOCK_REALTIME, &now);
      PassForDiff(ReadToEnd(Descriptor::Duplicate(STDIN_FILENO), ShownName(name)), name, now,
                  settings, table, read_progress, started);
      return;
    }
    SourceFile source = OpenSource(files, index, SourceFile::Lock::Shared);
    if (file.walked && !settings.binary && StartsBinary(source)) {
      started.outcome.skipped_as_binary = true;
      return;
    }
    PassForDiff(source.ReadRest(), name, source.status().st_mtim, settings, table, read_progress,
                started);
    return;
  }
  if (name == kStandardStreams) {
    PassStandardInput(settings, table, read_progress, started);
    return;
  }
  // Exclusive from the first read to the rename, so that no other copy writes the file in
  // between; a dry run only reads.
  SourceFile source = OpenSource(
      files, index, settings.dry_run ? SourceFile::Lock::Shared : SourceFile::Lock::Exclusive);
  if (file.walked && !settings.binary && StartsBinary(source)) {
    started.outcome.skipped_as_binary = true;
    return;
  }
  if (CanStream(settings, table)) {
    StreamFile(source, settings, table, read_progress, started);
  } else {
    PassWholeText(source, settings, table, read_progress, started);
  }
}

// Why the file failed, for the failure being handled (rethrown here); `saving`: in Commit.
std::string CaughtFailureText(bool saving) {
  try {
    throw;
  } catch (const SaveFailure& failure) {
    return failure.what();
  } catch (const Refusal& refusal) {
    return refusal.what();
  } catch (const FileError& error) {
    return saving ? SaveFailureText(error) : ReadFailureText(error);
  } catch (const std::bad_alloc&) {
    return kOutOfMemoryText;
  } catch (const std::length_error&) {  // more than memory could ever hold
    return kOutOfMemoryText;
  } catch (const std::system_error& error) {
    // Outside the file layer, only a thread that cannot be started fails so.
    return NoThreadText(error);
  } catch (const std::exception& error) {
    return std::string(error.what()) + "; left as it was";
  }
}

// Tells in `outcome` that the file failed, with the failure being handled. Where not even
// the words can be made, the error is left empty, which says: out of memory.
void TellCaughtFailure(FileOutcome& outcome, bool saving) noexcept {
  outcome.failed = true;
  outcome.changed = false;
  outcome.output.clear();
  outcome.diff.clear();
  outcome.error.clear();
  try {
    outcome.error = CaughtFailureText(saving);
  } catch (...) {
  }
}

}  // namespace

std::vector<RowReplacements> RowsThatReplaced(const std::vector<std::size_t>& row_counts) {
  std::vector<RowReplacements> replaced;
  for (std::size_t row = 0; row < row_counts.size(); ++row) {
    if (row_counts[row] > 0) replaced.push_back({row, row_counts[row]});
  }
  return replaced;
}

StartedFile StartFile(const RunList& files, std::size_t index, const BatchSettings& settings,
                      const CompiledTable& table, const ReadProgress& read_progress) {
  StartedFile started;
  try {
    const FileToRun file = files.At(index);
    if (!file.walk_error.empty()) {
      started.outcome.failed = true;
      started.outcome.error = file.walk_error;
      return started;
    }
    Run(files, index, file, settings, table, read_progress, started);
  } catch (const std::exception&) {
    TellCaughtFailure(started.outcome, false);
  }
  return started;
}

FileOutcome FinishFile(StartedFile started) {
  FileOutcome& outcome = started.outcome;
  if (started.rewrite) {
    try {
      outcome.name_flush = started.rewrite->CommitOwingFolderFlush();
    } catch (const std::exception&) {
      TellCaughtFailure(outcome, true);
    }
  }
  return std::move(outcome);
}

void SettleFile(FileOutcome& outcome, const std::string& name) noexcept {
  if (outcome.name_flush.Pay()) return;
  try {
    ThrowFileError(FileStep::FinalFlush, name);
  } catch (const std::exception&) {
    TellCaughtFailure(outcome, true);
  }
}

}  // namespace mutatesto::batch
