// SPDX-License-Identifier: GPL-3.0-or-later
// What mutatesto-batch tells about each file and the run as a whole.
#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

#include "FileAt.h"
#include "FileError.h"
#include "FileJob.h"

namespace mutatesto::batch {

// How the name of a file shows in reports and errors: as given (QuotedForTerminal: in
// double quotes with C escapes when it holds a control character), standard input as
// "(standard input)".
[[nodiscard]] std::string ShownName(const std::string& name);

// The report line of a file that did not fail, without its line end, e.g.
//   notes.txt: 4 replacements (row 1: 3, row 3: 1); written
// listing the rows that replaced something, in table order ("0 replacements" and no list
// when none did), ending in "written", "unchanged" or, in a dry run, "would be written"
// (for standard input "changed" or "unchanged"); with a note when --crlf changed line
// breaks.
[[nodiscard]] std::string ReportLine(const std::string& name, const FileOutcome& outcome,
                                     bool dry_run);

// The error of a folder that -R could not walk, without the program's name, e.g.
//   tree/locked: folder not walked: Permission denied
[[nodiscard]] std::string FolderNotWalkedLine(const std::string& name, const std::string& reason);

// What a run over several files did in all.
struct RunSummary {
  std::size_t looked_at = 0;
  std::size_t written = 0;  // or, in a dry run, that would be
  std::size_t replacements = 0;
  std::size_t failed = 0;
  std::size_t folders_not_walked = 0;  // not among the files
};

// The line that ends a run over several files, without its line end, e.g.
//   total: 3 files looked at, 2 written, 17 replacements, 0 failed
// followed by ", 1 folder not walked" when -R could not walk some.
[[nodiscard]] std::string SummaryLine(const RunSummary& summary, bool dry_run);

// Why a file could not be read, without its name: the system's reason ("No such file or
// directory"), "locked by another run of mutatesto-batch", or, for a file that a killed
// write in place left part new and part old, where its old bytes are and how to put them
// back (see SaveFailureText).
[[nodiscard]] std::string ReadFailureText(const FileError& error);

// Why a save failed, without the file's name, ending in "; left as it was" ("File too
// large; left as it was"), except where the old bytes are only in the recovery copy
// (FileError::recovery_copy) after this save's write in place failed, and where the last
// flush failed once the file had its new bytes (FileStep::FinalFlush: "Input/output error;
// its new bytes are in place, but may not be on the disk yet"). Where the old bytes
// are in a recovery copy, it says so and how to put them back while keeping the file's
// hard links, e.g., for a file an earlier save left so,
//   may be part new and part old after an interrupted save; its old bytes are whole in
//   .a.txt.mutatesto-recovery: restore them with cat .a.txt.mutatesto-recovery > a.txt (not
//   mv, which would break its hard links and identity), then remove the copy; left as it was
// the command's names quoted for the shell (QuotedForShell).
[[nodiscard]] std::string SaveFailureText(const FileError& error);

// Why `file` is not run over when its name is one a save gives a file beside another, its
// staged file or its recovery copy (ReadSaveName), without its name, e.g. "is a recovery
// copy of docs/a.txt; restore or remove it first"; empty when its name is no such name.
[[nodiscard]] std::string SaveNameRefusalText(const FileAt& file);

// A file refused before it is read, already in words.
class Refusal final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Why a file failed when memory ran out; a failed file whose error is empty failed so.
inline constexpr char kOutOfMemoryText[] = "out of memory; left as it was";

// Why a file failed when no thread could be started for it, e.g. "no thread could be
// started: Resource temporarily unavailable; left as it was".
[[nodiscard]] std::string NoThreadText(const std::system_error& error);

// A failed save on its way to the file's report, already in words.
class SaveFailure final : public std::runtime_error {
 public:
  explicit SaveFailure(const FileError& error) : std::runtime_error(SaveFailureText(error)) {}
};

// The exit status of a run: 2 when a file failed, else 0 when some row replaced something,
// else 1.
[[nodiscard]] int ExitStatus(bool any_failed, bool any_replaced);

}  // namespace mutatesto::batch
