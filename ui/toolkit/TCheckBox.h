// SPDX-License-Identifier: GPL-3.0-or-later
// A two-state check box with its box left of the caption.
#pragma once

#include <QCheckBox>

namespace mutatesto {

// A click or Space toggles the tick; it never shows a third state.
class TCheckBox final : public QCheckBox {
  Q_OBJECT
 public:
  using QCheckBox::QCheckBox;

  [[nodiscard]] bool Checked() const { return isChecked(); }
};

}  // namespace mutatesto
