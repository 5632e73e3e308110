// SPDX-License-Identifier: GPL-3.0-or-later
#include "TApplication.h"

#include <QLibraryInfo>
#include <QLocale>

#include "ApplicationTitle.h"
#include "ExceptionBoundary.h"
#include "Glyphs.h"
#include "ProcessCharacterSet.h"

namespace mutatesto {

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv), title_(ApplicationTitleFromPath(applicationFilePath())) {
  // No application display name: Qt would append it to every window title.
  setWindowIcon(ProgramIcon());
  if (qt_texts_.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    installTranslator(&qt_texts_);
  }
  // QApplication has called setlocale by now.
  RenewProcessCharacterSet();
}

TApplication::~TApplication() = default;

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    HandleException(std::current_exception());
    return false;
  }
}

bool TApplication::event(QEvent* event) {
  // Before the widgets hear of the change, so that they see the new character set.
  if (event->type() == QEvent::LocaleChange) {
    RenewProcessCharacterSet();
  }
  return QApplication::event(event);
}

QString ApplicationTitle() {
  if (auto* application = qobject_cast<TApplication*>(QCoreApplication::instance())) {
    return application->Title();
  }
  return ApplicationTitleFromPath(QCoreApplication::applicationFilePath());
}

}  // namespace mutatesto
