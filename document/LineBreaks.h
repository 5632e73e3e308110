// SPDX-License-Identifier: GPL-3.0-or-later
// Line-break normalisation of a loaded text: every line ends in CR LF.
#pragma once

#include <string>

#include "CharacterSet.h"

namespace mutatesto {

// Returns the text with every lone CR and every lone LF turned into CR LF, in one pass from
// left to right: CR LF stays as it is, so LF CR and CR CR LF each count as two breaks. In a
// character set with two-byte characters a lead byte is copied with the byte after it, and
// that byte is never taken for a CR or an LF. When there is nothing to change, the text
// itself comes back (its buffer moved, no copy); otherwise the result is one copy, sized in
// advance. Zero bytes are copied like any other byte.
[[nodiscard]] std::string NormalizeLineBreaks(std::string text, const CharacterSet& charset);

}  // namespace mutatesto
