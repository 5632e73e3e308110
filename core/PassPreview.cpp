// SPDX-License-Identifier: GPL-3.0-or-later
#include "PassPreview.h"

#include "PreviewPieces.h"

namespace mutatesto {

// Leaves the whole job to PreviewInPieces and passes `stop` on even when it is the empty default.
PassPreview PreviewSubstitutionPass(std::string_view text, const CompiledTable& table,
                                    std::size_t most_ranges, const PreviewStop& stop) {
  return PreviewInPieces(text, table, most_ranges, stop);
}

}  // namespace mutatesto
