// SPDX-License-Identifier: GPL-3.0-or-later
// The status bar: one text field across the window's bottom edge.
#pragma once

#include <QLabel>
#include <QString>

namespace mutatesto {

// Shows SimpleText left-aligned in the system's status-bar font (not the window font).
// It never takes the focus, neither by Tab nor by a click.
class TStatusBar final : public QLabel {
  Q_OBJECT
 public:
  explicit TStatusBar(QWidget* parent = nullptr);

  [[nodiscard]] QString SimpleText() const { return text(); }
  // Replaces the shown text at once.
  void SetSimpleText(const QString& text);
};

}  // namespace mutatesto
