// SPDX-License-Identifier: GPL-3.0-or-later
#include "Report.h"

#include "NameQuoting.h"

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

}  // namespace

std::string ReadFailureText(const FileError& error) {
  return error.step() == FileStep::Lock ? kLocked : error.Reason();
}

std::string SaveFailureText(const FileError& error) {
  switch (error.step()) {
    case FileStep::Lock:
      return kLocked;
    case FileStep::Open:
      return "cannot be opened for writing: " + error.Reason() + "; left as it was";
    case FileStep::Stage:
      return "no file can be made for the new content: " + error.Reason() + "; left as it was";
    case FileStep::Write:
      // A reason of its own says where the old bytes are.
      if (error.Reason() != error.code().message()) return error.Reason();
      break;
    default:
      break;
  }
  return error.Reason() + "; left as it was";
}

std::string NoThreadText(const std::system_error& error) {
  return "no thread could be started: " + error.code().message() + "; left as it was";
}

int ExitStatus(bool any_failed, bool any_replaced) {
  if (any_failed) return 2;
  return any_replaced ? 0 : 1;
}

}  // namespace mutatesto::batch
