// SPDX-License-Identifier: GPL-3.0-or-later
// What long work is doing, shown in place of the status bar while it runs.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace mutatesto {

// A step ("Salvataggio del file…") with a bar: measured when the step has a count of its
// own ("row 3 of 10"), moving to and fro otherwise. Hidden until shown.
class ProgressIndicator final : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressIndicator(QWidget* parent = nullptr);

  // Shows `step` with `done` of `total` (no measure when total is 0).
  void ShowStep(const QString& step, int done, int total);

  [[nodiscard]] QString Step() const;

 signals:
  // Emitted by ShowStep once the text and the bar show `step`.
  void StepChanged(const QString& step);

 private:
  QLabel* step_;
  QProgressBar* bar_;
};

}  // namespace mutatesto
