// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: title, program icon, Qt's translations and the failure boundary.
#pragma once

#include <QApplication>
#include <QString>
#include <QTranslator>

namespace mutatesto {

// Construct one before any window. It computes the application title from the executable's
// file name, sets the program icon, loads Qt's own texts in the user's language and takes
// the character set from the process locale (again whenever the locale changes). No
// exception leaves an event handler: each one ends in the default error box.
class TApplication final : public QApplication {
  Q_OBJECT
 public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  // Computed once at start-up, never changed.
  [[nodiscard]] const QString& Title() const { return title_; }

  bool notify(QObject* receiver, QEvent* event) override;

 protected:
  bool event(QEvent* event) override;

 private:
  QString title_;
  QTranslator qt_texts_;
};

// The title of the running TApplication; for another application object, the title its
// executable would get.
[[nodiscard]] QString ApplicationTitle();

}  // namespace mutatesto
