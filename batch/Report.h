// SPDX-License-Identifier: GPL-3.0-or-later
// What mutatesto-batch tells about each file and the run as a whole.
#pragma once

#include <string>

#include "FileJob.h"

namespace mutatesto::batch {

// How the name of a file shows in reports and errors: as given, standard input as
// "(standard input)".
[[nodiscard]] std::string ShownName(const std::string& name);

// The report line of a file that did not fail, without its line end, e.g.
//   notes.txt: 4 replacements (row 1: 3, row 2: 0, row 3: 1); written
// ending in "written", "unchanged" or, in a dry run, "would be written" (for standard input
// "changed" or "unchanged"); with a note when --crlf changed line breaks.
[[nodiscard]] std::string ReportLine(const std::string& name, const FileOutcome& outcome,
                                     bool dry_run);

// The exit status of a run: 2 when a file failed, else 0 when some row replaced something,
// else 1.
[[nodiscard]] int ExitStatus(bool any_failed, bool any_replaced);

}  // namespace mutatesto::batch
