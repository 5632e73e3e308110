// SPDX-License-Identifier: GPL-3.0-or-later
// Mutatesto: batch find-and-replace in a plain text file.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ExceptionBoundary.h"
#include "LargePages.h"
#include "StartUp.h"
#include "TApplication.h"
#include "Unit1.h"

namespace {

// Writes an answer to --help or --version; false, with a message on standard error, when it
// could not be written (a full disk, a closed pipe).
bool Answer(const std::string& text) {
  errno = 0;
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return true;
  std::fprintf(stderr, "mutatesto: write error: %s\n", std::strerror(errno));
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  // A save past the file-size limit (ulimit -f) is a write error shown to the user, not the
  // end of the program with the text in it.
  std::signal(SIGXFSZ, SIG_IGN);
  // Read before Qt looks for a display, so that --help, --version and a mistake are answered
  // on a terminal that has none.
  mutatesto::CommandLine command = mutatesto::ReadCommandLine(argc, argv);
  switch (command.request) {
    case mutatesto::CommandLine::Request::Help:
      return Answer(mutatesto::HelpText()) ? 0 : 2;
    case mutatesto::CommandLine::Request::Version:
      return Answer(mutatesto::VersionText()) ? 0 : 2;
    case mutatesto::CommandLine::Request::Mistake:
      std::fputs(mutatesto::MistakeText(command.mistake).c_str(), stderr);
      return 2;
    case mutatesto::CommandLine::Request::Window:
      break;
  }
  // Qt aborts when it finds no display: say so plainly instead, unless Qt is told where to
  // show the window (offscreen runs choose a platform).
  if (!mutatesto::CanLookForADisplay(command, std::getenv("QT_QPA_PLATFORM"),
                                     std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"))) {
    std::fputs(mutatesto::NoDisplayText().c_str(), stderr);
    return 2;
  }

  // Large texts in huge pages: one restart with glibc's tunable, which then leaves the
  // environment as it found it for the programs started from here.
  mutatesto::RestartWithLargePages(argv);
  mutatesto::ForgetLargePagesRestart();
  // Qt sees its own options only, so a file named "-style" after "--" stays a file.
  int qt_argc = static_cast<int>(command.qt_arguments.size()) - 1;
  mutatesto::TApplication application(qt_argc, command.qt_arguments.data());
  mutatesto::TApplication::setApplicationVersion(QStringLiteral(MUTATESTO_VERSION));
  mutatesto::TApplication::setDesktopFileName(QStringLiteral("io.github.mutatesto.Mutatesto"));

  mutatesto::TForm1 Form1;
  // A failure here is shown, and start-up goes on with the window as far as it got.
  mutatesto::CallHandler([&Form1] { Form1.FormCreate(); });
  Form1.show();
  if (command.file) mutatesto::OpenAtStart(Form1, *command.file);
  application.exec();
  return 0;
}
