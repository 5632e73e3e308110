// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of a table run one after the other, each over the whole text.
#pragma once

#include <string>
#include <string_view>

#include "CompiledTable.h"
#include "InternalOnly.h"
#include "SubstitutionPass.h"

namespace mutatesto {

// RunSubstitutionPass, for any table: each row over the whole text in turn, edited in one
// buffer that is the text itself until a row finds something. Tells its steps in rows. The
// outcome is Replaced as soon as a row replaced something, NotFound otherwise; whether the
// result differs from the text is not looked at.
[[nodiscard]] PassResult RunRowsOverText(std::string_view text, const CompiledTable& table,
                                         const PassProgress& progress);

// RunSubstitutionPassInPlace: the same over the caller's own text, with no copy.
[[nodiscard]] PassResult RunRowsInPlace(std::string text, const CompiledTable& table,
                                        const PassProgress& progress);

}  // namespace mutatesto
