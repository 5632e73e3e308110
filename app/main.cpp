// SPDX-License-Identifier: GPL-3.0-or-later
// Mutatesto: batch find-and-replace in a plain text file.
#include <csignal>

#include "ExceptionBoundary.h"
#include "LargePages.h"
#include "TApplication.h"
#include "Unit1.h"

int main(int argc, char* argv[]) {
  // A save past the file-size limit (ulimit -f) is a write error shown to the user, not the
  // end of the program with the text in it.
  std::signal(SIGXFSZ, SIG_IGN);
  // Large texts in huge pages: one restart with glibc's tunable, which then leaves the
  // environment as it found it for the programs started from here.
  mutatesto::RestartWithLargePages(argv);
  mutatesto::ForgetLargePagesRestart();
  mutatesto::TApplication application(argc, argv);
  mutatesto::TApplication::setApplicationVersion(QStringLiteral(MUTATESTO_VERSION));
  mutatesto::TApplication::setDesktopFileName(QStringLiteral("mutatesto"));

  mutatesto::TForm1 Form1;
  // A failure here is shown, and start-up goes on with the window as far as it got.
  mutatesto::CallHandler([&Form1] { Form1.FormCreate(); });
  Form1.show();
  application.exec();
  return 0;
}
