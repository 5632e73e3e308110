// SPDX-License-Identifier: GPL-3.0-or-later
// The literal scan that needs no library: each literal looked up by four of its bytes.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "InternalOnly.h"
#include "LiteralScan.h"

namespace mutatesto {

[[nodiscard]] std::unique_ptr<LiteralScan> MakeHashedLiteralScan(
    const std::vector<std::string_view>& literals);

}  // namespace mutatesto
