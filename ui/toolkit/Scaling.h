// SPDX-License-Identifier: GPL-3.0-or-later
// How the window's stored layout adapts to the screen: font size and layout scale.
#pragma once

#include <QFont>

namespace mutatesto {

// The layout was made at 96 pixels per inch with an 11-pixel font whose "0" is 13 pixels high.
inline constexpr int kDesignDpi = 96;
inline constexpr int kDesignFontPixels = 11;
inline constexpr int kDesignTextHeight = 13;

// number * numerator / denominator, rounded to the nearest integer, halves away from zero.
// The denominator must not be 0.
[[nodiscard]] int MulDiv(int number, int numerator, int denominator);

// The window font's pixel size on a screen of `dpi` logical pixels per inch.
[[nodiscard]] int WindowFontPixelSize(double dpi);

// The desktop's sans-serif at WindowFontPixelSize(dpi), regular.
[[nodiscard]] QFont WindowFont(double dpi);

}  // namespace mutatesto
