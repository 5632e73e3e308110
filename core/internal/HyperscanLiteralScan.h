// SPDX-License-Identifier: GPL-3.0-or-later
// The literal scan over Hyperscan, where the library was found at build time.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "InternalOnly.h"
#include "LiteralScan.h"

namespace mutatesto {

// Whether the library is built in and this processor can run it.
[[nodiscard]] bool HyperscanRuns();

// A scan compiled by Hyperscan; nullptr when the library refuses the literals.
[[nodiscard]] std::unique_ptr<LiteralScan> MakeHyperscanLiteralScan(
    const std::vector<std::string_view>& literals);

}  // namespace mutatesto
