// SPDX-License-Identifier: GPL-3.0-or-later
// Conversion between a cell's bytes and the text shown in the cell editor.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace mutatesto {

// The text to load into the editor: the bytes decoded in the program's character set. Every
// CR LF, lone CR or lone LF becomes a line break of the editor.
[[nodiscard]] QString CellToEditorText(std::string_view bytes);

// The bytes to store for the editor's raw document text (QTextDocument::toRawText, which
// keeps non-breaking spaces): every line or paragraph separator becomes CR LF, zero
// characters are dropped, and the rest is encoded in the program's character set.
[[nodiscard]] std::string EditorTextToCell(const QString& raw_text);

}  // namespace mutatesto
