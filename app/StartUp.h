// SPDX-License-Identifier: GPL-3.0-or-later
// How the program starts: its command line, read before Qt looks for a display, and the file
// it opens at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mutatesto {

class TForm1;

// What the command line asks for.
struct CommandLine {
  enum class Request { Window, Help, Version, Mistake };
  Request request = Request::Window;
  // Window: the file to open at start, as it was given.
  std::optional<std::string> file;
  // Mistake: what is wrong.
  std::string mistake;
  // argv[0] and Qt's own options with their values, then a null pointer: all that Qt gets,
  // so that it never takes a file's name for one of its options. Points into argv.
  std::vector<char*> qt_arguments;
};

// Reads the arguments; needs no display and no application object, and writes nothing.
// "--help" or "--version" before "--" asks for that, the first of them wins over anything
// else. Qt's options (-platform, -style, -display... with one dash or two) are kept for Qt
// with their values. Every other argument is the file; after "--" every argument is one.
// An option of neither kind, a Qt option without its value or a second file is a mistake.
[[nodiscard]] CommandLine ReadCommandLine(int argc, char* argv[]);

[[nodiscard]] std::string HelpText();
[[nodiscard]] std::string VersionText();
// What goes to standard error for a mistake: the mistake, the usage and where help is.
[[nodiscard]] std::string MistakeText(std::string_view mistake);

// Whether Qt can be left to look for somewhere to show the window: a platform is chosen
// (`qt_platform`, the value of QT_QPA_PLATFORM, or -platform among `line`'s Qt options) or a
// display is named (`display` and `wayland_display`, the values of DISPLAY and
// WAYLAND_DISPLAY, or -display among the Qt options). A variable that is not set is nullptr;
// an empty one counts as not set, as it does for Qt. Without any of these Qt ends the process
// with an abort. Reads no environment of its own.
[[nodiscard]] bool CanLookForADisplay(const CommandLine& line, const char* qt_platform,
                                      const char* display, const char* wayland_display);

// What goes to standard error when there is nowhere to show the window.
[[nodiscard]] std::string NoDisplayText();

// `file` as an absolute name: a relative one starts from the current folder; "." steps and
// repeated slashes go, ".." steps stay (they may lead back through a symbolic link).
[[nodiscard]] std::string AbsoluteName(std::string_view file);

// Opens the file named on the command line as "&Apri..." opens a chosen one: OpenDocument
// with its absolute name. A failure ends in the default error box.
void OpenAtStart(TForm1& form, std::string_view file);

}  // namespace mutatesto
