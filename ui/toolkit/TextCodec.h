// SPDX-License-Identifier: GPL-3.0-or-later
// Conversion between the program's byte strings and the toolkit's QString.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace mutatesto {

// Both follow the process's character set: UTF-8, or one Latin-1 character per byte otherwise,
// so that text typed in a grid cell has the bytes it shows in the memo. Text that is valid in
// the set comes back as the same bytes, a U+FEFF at its start included.
[[nodiscard]] QString DecodeText(std::string_view bytes);
[[nodiscard]] std::string EncodeText(const QString& text);

// True when EncodeText gives every character of `text` bytes of its own: in UTF-8 every
// character but a lone surrogate, otherwise only U+0000..U+00FF. EncodeText turns any other
// character into another one ("€" becomes "?" outside UTF-8).
[[nodiscard]] bool CanEncodeText(QStringView text);

}  // namespace mutatesto
