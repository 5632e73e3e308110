// SPDX-License-Identifier: GPL-3.0-or-later
// One file of a batch run read, passed and written a piece at a time.
#pragma once

#include <string>

#include "CharacterSet.h"
#include "FileJob.h"

namespace mutatesto::batch {

// Whether StreamFile can run the pass of `settings`: exact matching in a set without lead
// bytes, and line breaks left as they are.
[[nodiscard]] bool CanStream(const BatchSettings& settings, const CharacterSet& charset);

// Does for the regular file `name` what StartFile does, reading it a piece at a time and
// writing the result beside it as it comes, so that a large file never needs its whole
// text in memory. The new file is begun only at the first replacement; a result that
// turns out to hold the file's own bytes (rows that undid each other) is not kept.
// Throws FileError when the file cannot be read; what FileReplacement throws when the
// result cannot be written. Either way `started.replacement` is then empty.
void StreamFile(const std::string& name, const BatchSettings& settings, const CharacterSet& charset,
                const ReadProgress& read_progress, StartedFile& started);

}  // namespace mutatesto::batch
