// SPDX-License-Identifier: GPL-3.0-or-later
// One file of a batch run read, passed and written a piece at a time.
#pragma once

#include "CompiledTable.h"
#include "FileJob.h"
#include "SourceFile.h"

namespace mutatesto::batch {

// Whether StreamFile can run the pass of `settings` with `table`: one that runs in pieces,
// and line breaks left as they are.
[[nodiscard]] bool CanStream(const BatchSettings& settings, const CompiledTable& table);

// Does for the file that `source` opened what StartFile does, reading it a piece at a time
// and handing the result to a SafeRewrite as it comes, so that a large file never
// needs its whole text in memory. The rewrite is begun only at the first replacement;
// a result that turns out to hold the file's own bytes (rows that undid each other) is not
// kept. Throws FileError when the file cannot be read; SaveFailure when the result cannot
// be written; the save begun, if any, goes with the sink, and `started.rewrite` stays
// empty.
void StreamFile(SourceFile& source, const BatchSettings& settings, const CompiledTable& table,
                const ReadProgress& read_progress, StartedFile& started);

}  // namespace mutatesto::batch
