// SPDX-License-Identifier: GPL-3.0-or-later
// The exact pass over a text in memory, run a piece at a time.
#pragma once

#include <string_view>

#include "CharacterSet.h"
#include "InternalOnly.h"
#include "SubstitutionPass.h"

namespace mutatesto {

// RunSubstitutionPass where StreamingPass::CanStream: all rows over one piece of the text,
// then over the next, so that the text is read and the result written about once whatever
// the number of rows. A large text's rows are shared out between this thread and another,
// the first half of the rows a piece ahead of the second.
[[nodiscard]] PassResult RunPiecewise(std::string_view text, const SubstitutionTable& table,
                                      PassDirection direction, const CharacterSet& charset,
                                      const PassProgress& progress);

}  // namespace mutatesto
