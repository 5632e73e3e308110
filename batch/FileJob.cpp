// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileJob.h"

#include <unistd.h>

#include <new>
#include <string>
#include <utility>

#include "Exceptions.h"
#include "FileReplacement.h"
#include "LineBreaks.h"
#include "StreamedFile.h"
#include "WholeFile.h"

namespace mutatesto::batch {
namespace {

// The failure of a save as a message without the file's name; the file is as it was.
std::string SaveFailure() {
  try {
    throw;
  } catch (const EFCreateError&) {
    return "cannot be opened for writing; left as it was";
  } catch (const EWriteError&) {
    return "write error (disk full?); left as it was";
  } catch (const std::bad_alloc&) {
    return "out of memory; left as it was";
  } catch (const Exception& error) {
    return error.Message() + "; left as it was";
  }
}

void Run(const std::string& name, const BatchSettings& settings, const CharacterSet& charset,
         const ReadProgress& read_progress, StartedFile& started) {
  FileOutcome& outcome = started.outcome;
  const bool standard = name == kStandardStreams;
  if (!standard && CanStream(settings, charset)) {
    try {
      StreamFile(name, settings, charset, read_progress, started);
    } catch (const FileError&) {
      throw;
    } catch (...) {
      outcome.failed = true;
      outcome.error = SaveFailure();
    }
    return;
  }
  std::string text = standard ? ReadToEnd(STDIN_FILENO) : ReadWholeFile(name);
  outcome.bytes_read = text.size();
  if (read_progress) read_progress(text.size());
  if (settings.crlf) {
    text = NormalizeLineBreaks(std::move(text), charset);
    // Normalising only ever adds bytes.
    outcome.line_breaks_changed = text.size() != outcome.bytes_read;
  }
  // A file's text is edited where it was read; the file itself still holds the former bytes.
  PassResult result =
      standard ? RunSubstitutionPass(text, settings.table, settings.ignore_case, settings.direction,
                                     charset)
               : RunSubstitutionPassInPlace(std::move(text), settings.table, settings.ignore_case,
                                            settings.direction, charset);
  std::string().swap(text);  // the old bytes go before the new ones are written
  outcome.row_counts = std::move(result.RowCounts);
  outcome.changed = result.Outcome == PassOutcome::Changed || outcome.line_breaks_changed;
  // In place, rows that undid each other look like a change; the file tells whether it is.
  if (!standard && outcome.changed && !outcome.line_breaks_changed &&
      result.Text.size() == outcome.bytes_read && FileHolds(name, result.Text)) {
    outcome.changed = false;
  }
  if (settings.dry_run) return;
  if (standard) {
    outcome.output = std::move(result.Text);
  } else if (outcome.changed) {
    try {
      started.replacement.emplace(FileReplacement::Begin(name));
      started.replacement->Write(result.Text);
    } catch (...) {
      started.replacement.reset();
      outcome.failed = true;
      outcome.error = SaveFailure();
    }
  }
}

void TellFailure(FileOutcome& outcome) {
  outcome.changed = false;
  outcome.output.clear();
}

}  // namespace

StartedFile StartFile(const std::string& name, const BatchSettings& settings,
                      const CharacterSet& charset, const ReadProgress& read_progress) {
  StartedFile started;
  FileOutcome& outcome = started.outcome;
  try {
    Run(name, settings, charset, read_progress, started);
  } catch (const FileError& error) {
    outcome.failed = true;
    outcome.error = error.what();
  } catch (const std::bad_alloc&) {
    outcome.failed = true;
    outcome.error = "out of memory";
  }
  if (outcome.failed) {
    started.replacement.reset();
    TellFailure(outcome);
  }
  return started;
}

FileOutcome FinishFile(StartedFile started) {
  FileOutcome& outcome = started.outcome;
  if (started.replacement) {
    try {
      started.replacement->Commit();
    } catch (...) {
      outcome.failed = true;
      outcome.error = SaveFailure();
      TellFailure(outcome);
    }
  }
  return std::move(outcome);
}

}  // namespace mutatesto::batch
