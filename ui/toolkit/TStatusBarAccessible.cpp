// SPDX-License-Identifier: GPL-3.0-or-later
#include "TStatusBarAccessible.h"

#include <QAccessibleWidget>

#include "AccessibleFactory.h"
#include "TStatusBar.h"

namespace mutatesto {

namespace {

// Gives assistive tools a status bar's role and name. Where Qt's own lookup finds no name, the
// text on show serves instead; the install function registers this class for TStatusBar.
class TStatusBarAccessible final : public QAccessibleWidget {
 public:
  explicit TStatusBarAccessible(TStatusBar* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}

  [[nodiscard]] QString text(QAccessible::Text type) const override {
    const QString own = QAccessibleWidget::text(type);
    // Other kinds of text pass through even when empty.
    if (type != QAccessible::Name || !own.isEmpty()) return own;
    return static_cast<const TStatusBar*>(widget())->SimpleText();
  }
};

}  // namespace

void InstallStatusBarAccessibility() { InstallAccessibleFactory<TStatusBar, TStatusBarAccessible>(); }

}  // namespace mutatesto
