// SPDX-License-Identifier: GPL-3.0-or-later
// One run of mutatesto-batch over its files: in parallel, told in order.
#pragma once

#include <cstdio>

#include "CompiledTable.h"
#include "FileJob.h"
#include "RunList.h"

namespace mutatesto::batch {

struct RunOutput {
  std::FILE* reports = nullptr;   // where the report lines go; null with --quiet
  std::FILE* errors = stderr;     // where failures are told
  std::FILE* progress = nullptr;  // a terminal for the progress line, or null
};

// Processes every file with StartFile and FinishFile, each passed with `table` (compiled
// once for the run) and read and written once, as many
// at once as there are processors. In the order of `files`, writes the result of standard
// input to standard output and tells each file's report or failure (with the file's name);
// a failed file does not stop the others; a walked file skipped as binary is not told; a
// folder that could not be walked is told as a folder. A file's outcome is held only from
// its end until it is told, and no more than a few hundred files are done ahead of the one
// told last. A file that memory or a thread runs out for fails alone; when the run itself
// runs out (its lists, a report, no thread at all) it says so and stops: the files told
// before are as told, any other one is whole, old or new. Returns the exit status (see
// ExitStatus), 2 after such a stop.
[[nodiscard]] int RunBatch(const RunList& files, const BatchSettings& settings,
                           const CompiledTable& table, const RunOutput& output);

}  // namespace mutatesto::batch
