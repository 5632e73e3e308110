// SPDX-License-Identifier: GPL-3.0-or-later
#include "Report.h"

#include <cerrno>

#include "NameQuoting.h"
#include "SaveNames.h"

namespace mutatesto::batch {

std::string ShownName(const std::string& name) {
  return name == kStandardStreams ? "(standard input)" : QuotedForTerminal(name);
}

std::string ReportLine(const std::string& name, const FileOutcome& outcome, bool dry_run) {
  std::size_t total = 0;
  std::string rows;
  for (const RowReplacements& row : outcome.replaced_rows) {
    total += row.count;
    rows += rows.empty() ? " (" : ", ";
    rows += "row " + std::to_string(row.row + 1) + ": " + std::to_string(row.count);
  }
  std::string line = ShownName(name) + ": " + std::to_string(total) +
                     (total == 1 ? " replacement" : " replacements");
  if (!rows.empty()) line += rows + ")";
  if (outcome.line_breaks_changed) line += "; line breaks made CR LF";
  if (!outcome.changed) return line + "; unchanged";
  // Standard output gets the text in every case, so it is not "written" like a file.
  if (name == kStandardStreams) return line + "; changed";
  return line + (dry_run ? "; would be written" : "; written");
}

std::string FolderNotWalkedLine(const std::string& name, const std::string& reason) {
  return ShownName(name) + ": folder not walked: " + reason;
}

std::string SummaryLine(const RunSummary& summary, bool dry_run) {
  const auto counted = [](std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
  };
  return "total: " + counted(summary.looked_at, "file", "files") + " looked at, " +
         std::to_string(summary.written) + (dry_run ? " would be written, " : " written, ") +
         counted(summary.replacements, "replacement", "replacements") + ", " +
         std::to_string(summary.failed) + " failed" +
         (summary.folders_not_walked == 0
              ? ""
              : ", " + counted(summary.folders_not_walked, "folder", "folders") + " not walked");
}

namespace {

constexpr char kLocked[] = "locked by another run of mutatesto-batch";

// Where the old bytes of the file `path` are, in its recovery copy `copy`, and how to put
// them back so that its other names and its identity stay.
std::string RestoreText(const std::string& path, const std::string& copy) {
  // A name that starts with a dash would be taken for an option of cat.
  const std::string readable = copy.starts_with('-') ? "./" + copy : copy;
  return "its old bytes are whole in " + QuotedForTerminal(copy) + ": restore them with cat " +
         QuotedForShell(readable) + " > " + QuotedForShell(path) +
         " (not mv, which would break its hard links and identity), then remove the copy";
}

// A file that a killed write in place left part new and part old, its old bytes in the
// recovery copy the failure names.
bool HalfWritten(const FileError& error) {
  return error.step() == FileStep::Recovery && error.code().value() == EEXIST &&
         !error.recovery_copy().empty();
}

std::string HalfWrittenText(const FileError& error) {
  return "may be part new and part old after an interrupted save; " +
         RestoreText(error.path(), error.recovery_copy());
}

}  // namespace

std::string ReadFailureText(const FileError& error) {
  if (HalfWritten(error)) return HalfWrittenText(error);
  return error.step() == FileStep::Lock ? kLocked : error.Reason();
}

std::string SaveFailureText(const FileError& error) {
  // Found so when the save began: this run has not touched it.
  if (HalfWritten(error)) return HalfWrittenText(error) + "; left as it was";
  switch (error.step()) {
    case FileStep::Lock:
      return kLocked;
    case FileStep::Open:
      return "cannot be opened for writing: " + error.Reason() + "; left as it was";
    case FileStep::Stage:
      return "no file can be made for the new content: " + error.Reason() + "; left as it was";
    case FileStep::Write:
      // A write in place that failed and could not be undone.
      if (!error.recovery_copy().empty()) {
        return error.code().message() + "; it may be part new and part old; " +
               RestoreText(error.path(), error.recovery_copy());
      }
      break;
    case FileStep::FinalFlush:
      return error.Reason() + "; its new bytes are in place, but may not be on the disk yet";
    default:
      break;
  }
  return error.Reason() + "; left as it was";
}

std::string SaveNameRefusalText(const FileAt& file) {
  const SaveName name = ReadSaveName(file.name());
  const std::string whose =
      name.cut ? "a file whose name begins with " + QuotedForTerminal(file.ShownBeside(name.file))
               : QuotedForTerminal(file.ShownBeside(name.file));
  switch (name.kind) {
    case SaveName::Kind::Recovery:
      return "is a recovery copy of " + whose + "; restore or remove it first";
    case SaveName::Kind::Staged:
      return "is a staged file of an interrupted save of " + whose + "; the next save of " +
             (name.cut ? "that file" : whose) + " removes it";
    case SaveName::Kind::None:
      break;
  }
  return "";
}

std::string NoThreadText(const std::system_error& error) {
  return "no thread could be started: " + error.code().message() + "; left as it was";
}

int ExitStatus(bool any_failed, bool any_replaced) {
  if (any_failed) return 2;
  return any_replaced ? 0 : 1;
}

}  // namespace mutatesto::batch
