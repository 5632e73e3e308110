// SPDX-License-Identifier: GPL-3.0-or-later
// How letters compare in a search.
#pragma once

namespace mutatesto {

// Byte for byte, or through the character set's upper-case images.
enum class Case { Exact, Ignore };

}  // namespace mutatesto
