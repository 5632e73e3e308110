// SPDX-License-Identifier: GPL-3.0-or-later
// The preview of a pass over one stretch of text, worked out by composing each row's edits.
#pragma once

#include <cstddef>
#include <string_view>

#include "CompiledTable.h"
#include "InternalOnly.h"
#include "PassPreview.h"

namespace mutatesto {

// PreviewSubstitutionPass over `text` in one go, on this thread: each row's replacements are
// composed into a sorted list of edits of the text, and later rows search that edited text a
// window at a time; the first row searches the text itself. A long table's rows are run only
// where their find text may occur, with the filter a text of `scan_size` bytes would have
// (the whole text's, when `text` is a piece of it). Once the edits number more than
// `most_ranges` the ranges are given up and the rows from there on run as the pass does,
// over a text of their own, for the counts alone. Reads `text` until it returns. Never fails
// but for std::bad_alloc.
[[nodiscard]] PassPreview ComposedPreview(std::string_view text, const CompiledTable& table,
                                          std::size_t most_ranges, const PreviewStop& stop,
                                          std::size_t scan_size);

}  // namespace mutatesto
