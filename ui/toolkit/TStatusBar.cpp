// SPDX-License-Identifier: GPL-3.0-or-later
#include "TStatusBar.h"

#include <QApplication>

#include "TStatusBarAccessible.h"

namespace mutatesto {

TStatusBar::TStatusBar(QWidget* parent) : QLabel(parent) {
  // Marked as set in full, so that the window font does not seep into it.
  QFont font = QApplication::font("QStatusBar");
  font.setResolveMask(QFont::AllPropertiesResolved);
  setFont(font);
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setIndent(2);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
  setFocusPolicy(Qt::NoFocus);
  InstallStatusBarAccessibility();
}

void TStatusBar::SetSimpleText(const QString& text) {
  setText(text);
  repaint();
}

}  // namespace mutatesto
