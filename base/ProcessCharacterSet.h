// SPDX-License-Identifier: GPL-3.0-or-later
// The character set of this process's text: the one place that holds it.
#pragma once

#include "CharacterSet.h"

namespace mutatesto {

// The set the program's text is in: taken from the process's locale (LC_CTYPE) the first
// time it is asked for, and again at each RenewProcessCharacterSet.
[[nodiscard]] const CharacterSet& ProcessCharacterSet();

// Takes the set from the process's locale again, after the user changed it.
void RenewProcessCharacterSet();

// Makes `set` the process's set until the next renewal: for tests.
void SetProcessCharacterSet(CharacterSet set);

// Whether the process's text is UTF-8; otherwise it has one byte per character, or two
// for the lead bytes of a double-byte set.
[[nodiscard]] bool ProcessTextIsUtf8();

}  // namespace mutatesto
