// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark material: a deterministic Italian-like text and the substitution tables run over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "SubstitutionPass.h"

namespace mutatesto::bench {

// About `size` bytes (cut at a line end) of Italian-looking sentences in UTF-8, lines of
// about seventy characters ended by CR LF. The same size and seed give the same bytes.
[[nodiscard]] std::string MakeItalianText(std::size_t size, std::uint64_t seed = 1);

// Ten rows of words that occur often in that text, with replacements shorter, longer and
// of the same length.
[[nodiscard]] SubstitutionTable TenRowTable();

// Ten thousand rows: the ten of TenRowTable spread among rows that occur nowhere in that
// text, and four whose find text appears only once earlier rows have run (a word that one
// of the ten rows puts in).
[[nodiscard]] SubstitutionTable TenThousandRowTable();

// One row whose find text is a single letter: millions of short matches.
[[nodiscard]] SubstitutionTable OneLetterTable();

}  // namespace mutatesto::bench
