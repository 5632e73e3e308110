// SPDX-License-Identifier: GPL-3.0-or-later
#include "Scaling.h"

#include <cmath>

namespace mutatesto {

int MulDiv(int number, int numerator, int denominator) {
  // Casting first makes the product a double, so it cannot overflow int and keeps its fraction for
  // the rounding.
  const double exact = static_cast<double>(number) * numerator / denominator;
  return static_cast<int>(std::lround(exact));
}

int WindowFontPixelSize(double dpi) {
  // At 144 dpi, 11 * 144 / 96 is 16.5, which rounds to 17.
  return static_cast<int>(std::lround(kDesignFontPixels * dpi / kDesignDpi));
}

QFont WindowFont(double dpi) {
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  // Set in pixels because the dpi is already counted in; Qt would scale a point size by the
  // screen's dpi again.
  font.setPixelSize(WindowFontPixelSize(dpi));
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  return font;
}

}  // namespace mutatesto
