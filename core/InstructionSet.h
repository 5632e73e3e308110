// SPDX-License-Identifier: GPL-3.0-or-later
// The vector instructions the search filters its candidates with.
#pragma once

#include <vector>

namespace mutatesto {

// Best is the best this processor has; the others name one set, for tests and benchmarks
// that run the search on each set in turn.
enum class InstructionSet { Best, Plain, Sse2, Avx2 };

// The sets this processor can run, Plain first and the best last (Best is not among them).
[[nodiscard]] std::vector<InstructionSet> AvailableInstructionSets();

}  // namespace mutatesto
