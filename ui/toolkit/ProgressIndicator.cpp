// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgressIndicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace mutatesto {

ProgressIndicator::ProgressIndicator(QWidget* parent)
    : QWidget(parent), step_(new QLabel(this)), bar_(new QProgressBar(this)) {
  setObjectName(QStringLiteral("Progress"));
  setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 0, 2, 0);
  layout->addWidget(step_, 1);
  layout->addWidget(bar_, 1);
  bar_->setTextVisible(false);
  // Hidden, it is out of the window's accessible tree (TFormAccessible); shown, it reads by
  // this name, with the step as its description.
  setAccessibleName(QStringLiteral("Avanzamento"));
  hide();
}

void ProgressIndicator::ShowStep(const QString& step, int done, int total) {
  step_->setText(step);
  setAccessibleDescription(step);
  bar_->setRange(0, total);  // 0..0 makes the bar a busy indicator
  bar_->setValue(done);
  emit StepChanged(step);
}

QString ProgressIndicator::Step() const { return step_->text(); }

}  // namespace mutatesto
