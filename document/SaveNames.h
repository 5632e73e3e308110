// SPDX-License-Identifier: GPL-3.0-or-later
// The names a save gives files beside the one it replaces.
#pragma once

#include <string>

namespace mutatesto {

// ".NAME.mutatesto-staged" beside `file`: the name the new content takes for the instant
// before the rename. One such name a file: two saves of one file never run at once, since
// each holds the file's exclusive lock.
[[nodiscard]] std::string StagedName(const std::string& file);

// ".NAME.mutatesto-recovery" beside `file`: the copy of the old bytes kept while a file is
// written in place.
[[nodiscard]] std::string RecoveryName(const std::string& file);

}  // namespace mutatesto
