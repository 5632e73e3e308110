// Conversion between the program's byte strings and the toolkit's QString.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace mutatesto {

// Both follow CharacterSet::Current(): UTF-8, or one Latin-1 character per byte otherwise,
// so that text typed in a grid cell has the bytes it shows in the memo.
[[nodiscard]] QString DecodeText(std::string_view bytes);
[[nodiscard]] std::string EncodeText(const QString& text);

}  // namespace mutatesto
