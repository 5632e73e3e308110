// SPDX-License-Identifier: GPL-3.0-or-later
// The words of the preview: what a row and "&Ok" would replace, in Italian whatever the locale.
#pragma once

#include <QString>
#include <cstddef>
#include <optional>

#include "PassPreview.h"

namespace mutatesto {

// A count with its thousands grouped by dots: "7", "1.204", "12.345.678".
[[nodiscard]] QString GroupedCount(std::size_t count);

// What a row would replace: "nessuna sostituzione", "1 sostituzione", "1.204 sostituzioni";
// after a pass also what the pass replaced: "3 sostituzioni, ultima sostituzione: 12".
[[nodiscard]] QString RowNoteText(std::size_t would_replace, std::optional<std::size_t> last_pass);

// What "&Ok" would do: "1.204 sostituzioni in 7 righe" (rows that replace anything), or, when
// the text would come out as it is, that it would change nothing; and, when the changes were
// too many to mark in the text, that they are not marked.
[[nodiscard]] QString OkNoteText(const PassPreview& preview);

}  // namespace mutatesto
