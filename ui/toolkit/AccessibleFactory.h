// SPDX-License-Identifier: GPL-3.0-or-later
// Giving a widget class an accessible interface of its own.
#pragma once

#include <QAccessible>
#include <QLatin1String>
#include <QObject>
#include <QString>

namespace mutatesto {

// Installs, once, a factory that makes an `Accessible` for each widget of class `Widget` or
// of a class derived from it (Qt asks the factories with each class name up the widget's
// hierarchy).
template <typename Widget, typename Accessible>
void InstallAccessibleFactory() {
  static const bool installed = [] {
    QAccessible::installFactory(
        [](const QString& class_name, QObject* object) -> QAccessibleInterface* {
          if (class_name != QLatin1String(Widget::staticMetaObject.className())) return nullptr;
          return new Accessible(static_cast<Widget*>(object));
        });
    return true;
  }();
  (void)installed;
}

}  // namespace mutatesto
