// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiteralScan.h"

#include "HashedLiteralScan.h"
#include "HyperscanLiteralScan.h"

namespace mutatesto {

// Tells which kinds of scan can run here, worked out once and kept, and builds a scan of the kind
// asked for.
std::span<const LiteralScanKind> AvailableLiteralScanKinds() {
  static const std::vector<LiteralScanKind> kinds = [] {
    std::vector<LiteralScanKind> available = {LiteralScanKind::Hashed};
    if (HyperscanRuns()) available.push_back(LiteralScanKind::Hyperscan);
    return available;
  }();
  return kinds;
}

std::unique_ptr<const LiteralScan> MakeLiteralScan(const std::vector<std::string_view>& literals,
                                             LiteralScanKind kind) {
  if (kind == LiteralScanKind::Hyperscan && HyperscanRuns()) {
    // A nullptr here is a refusal by the library; the hashed scan below then takes its place.
    if (auto scan = MakeHyperscanLiteralScan(literals)) return scan;
  }
  return MakeHashedLiteralScan(literals);
}

}  // namespace mutatesto
