// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's accessibility switched on as a screen reader's arrival switches it on.
#pragma once

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <QAccessible>

namespace mutatesto {

// What a screen reader's arrival does: Qt builds interfaces and reports events only while the
// platform's accessibility is on, and then hands the events to `handler`. Returns false, and
// changes nothing, where the platform offers no accessibility.
[[nodiscard]] inline bool ArriveAsAScreenReader(QAccessible::UpdateHandler handler) {
  QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
  if (platform == nullptr) return false;
  platform->setActive(true);
  QAccessible::installUpdateHandler(handler);
  return true;
}

}  // namespace mutatesto
