// SPDX-License-Identifier: GPL-3.0-or-later
// Real files for the document tests: the shared scratch folder, and what only they need.
#pragma once

#include "CharacterSet.h"
#include "ScratchFolder.h"

namespace mutatesto {

using test::NamesIn;
using test::ReadFileBytes;
using test::ScratchFolder;

// UTF-8, for the file tests in which the character set plays no part.
[[nodiscard]] const CharacterSet& Utf8Text();

// How many file descriptors this process has open.
[[nodiscard]] int OpenDescriptorCount();

}  // namespace mutatesto
