// SPDX-License-Identifier: GPL-3.0-or-later
// The pass over a text in memory, run a piece at a time.
#pragma once

#include <string_view>

#include "CompiledTable.h"
#include "InternalOnly.h"
#include "SubstitutionPass.h"

namespace mutatesto {

// RunSubstitutionPass where CanRunInPieces: RunInPieces from the text to a result in
// memory, so that the text is read and the result written about once whatever the number
// of rows. The outcome is Replaced as soon as a row replaced something, NotFound otherwise;
// whether the result differs from the text is not looked at.
[[nodiscard]] PassResult RunPiecewise(std::string_view text, const CompiledTable& table,
                                      const PassProgress& progress);

}  // namespace mutatesto
