// SPDX-License-Identifier: GPL-3.0-or-later
#include "TStatusBarAccessible.h"

#include <QAccessibleWidget>

#include "TStatusBar.h"

namespace mutatesto {

namespace {

class TStatusBarAccessible final : public QAccessibleWidget {
 public:
  explicit TStatusBarAccessible(TStatusBar* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}

  [[nodiscard]] QString text(QAccessible::Text type) const override {
    const QString own = QAccessibleWidget::text(type);
    if (type != QAccessible::Name || !own.isEmpty()) return own;
    return static_cast<const TStatusBar*>(widget())->SimpleText();
  }
};

QAccessibleInterface* MakeStatusBarAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String(TStatusBar::staticMetaObject.className())) return nullptr;
  return new TStatusBarAccessible(static_cast<TStatusBar*>(object));
}

}  // namespace

void InstallStatusBarAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(MakeStatusBarAccessible);
    return true;
  }();
  (void)installed;
}

}  // namespace mutatesto
