// SPDX-License-Identifier: GPL-3.0-or-later
#include "StartUp.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>
#include <vector>

#include "ExceptionBoundary.h"
#include "Unit1.h"

namespace mutatesto {

namespace {

// Qt's own options, as QCoreApplication, QGuiApplication, QApplication and the X11 platform
// take them out of the arguments (Qt 6). The X11 ones are left alone on Wayland, where Qt
// only ignores them.
constexpr std::string_view kQtOptionsWithValue[] = {"-platform",
                                                    "-platformpluginpath",
                                                    "-platformtheme",
                                                    "-plugin",
                                                    "-qwindowgeometry",
                                                    "-qwindowtitle",
                                                    "-qwindowicon",
                                                    "-session",
                                                    "-style",
                                                    "-stylesheet",
                                                    "-qmljsdebugger",
                                                    "-display",
                                                    "-name",
                                                    "-visual",
                                                    "-geometry",
                                                    "-title",
                                                    "-icon"};
// Each of these goes to Qt as a single argument; a word after one of them is read on its own, for
// instance as the file.
constexpr std::string_view kQtOptionsAlone[] = {"-reverse", "-testability", "-widgetcount",
                                                "-nograb", "-dograb"};
// The value is in the same argument, so only the beginning is compared: "-style=fusion" matches
// here, while a bare "-style" is in kQtOptionsWithValue and takes the next argument.
constexpr std::string_view kQtOptionsJoined[] = {"-style=", "-stylesheet=", "-qmljsdebugger="};

// Compares the whole name, so "-styles" does not pass for "-style". N is deduced from the table,
// which can grow without a change here.
template <std::size_t N>
bool IsOneOf(std::string_view option, const std::string_view (&options)[N]) {
  return std::find(std::begin(options), std::end(options), option) != std::end(options);
}

template <std::size_t N>
bool StartsWithOneOf(std::string_view option, const std::string_view (&prefixes)[N]) {
  return std::any_of(std::begin(prefixes), std::end(prefixes),
                     [option](std::string_view prefix) { return option.starts_with(prefix); });
}

// Qt takes its options with one dash or two: the name with one.
std::string_view QtOptionName(std::string_view argument) {
  // "--style" becomes "-style". The result is for comparing only: Qt gets the argument as it was
  // typed.
  return argument.starts_with("--") ? argument.substr(1) : argument;
}

// QApplication wants a program name even when the program was started without one.
char kProgramName[] = "mutatesto";

// Returns an empty string on failure, which AbsoluteName checks for.
std::string CurrentFolder() {
  std::vector<char> buffer(256);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};  // the folder was removed, or cannot be reached
    // ERANGE means the path did not fit, so the call is tried again with 512 bytes, then 1024 and
    // so on.
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

}  // namespace

// One pass sorts the arguments into Qt's and files, noting mistakes on the way. The request is
// settled only after the loop, so "--bogus --help" still gives the help.
CommandLine ReadCommandLine(int argc, char* argv[]) {
  CommandLine line;
  line.qt_arguments.push_back(argc > 0 && argv[0] != nullptr ? argv[0] : kProgramName);
  std::optional<CommandLine::Request> answer;
  std::vector<std::string_view> files;
  bool only_files = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // "-" alone is a name too.
    if (only_files || argument.size() < 2 || argument.front() != '-') {
      // The length is tested before front(), which needs a character to look at; an empty argument
      // therefore lands here too, as a file.
      files.push_back(argument);
      continue;
    }
    if (argument == "--") {
      only_files = true;
      continue;
    }
    if (argument == "--help" || argument == "--version") {
      if (!answer) {
        answer = argument == "--help" ? CommandLine::Request::Help : CommandLine::Request::Version;
      }
      continue;
    }
    const std::string_view option = QtOptionName(argument);
    if (IsOneOf(option, kQtOptionsAlone) || StartsWithOneOf(option, kQtOptionsJoined)) {
      line.qt_arguments.push_back(argv[i]);
    } else if (!IsOneOf(option, kQtOptionsWithValue)) {
      // Only the first mistake is kept, with the option spelled as typed.
      if (line.mistake.empty()) line.mistake = "unknown option " + std::string(argument);
    } else if (i + 1 == argc) {
      if (line.mistake.empty()) line.mistake = "option " + std::string(argument) + " needs a value";
    } else {
      line.qt_arguments.push_back(argv[i]);
      // The value is taken whatever it looks like and the loop steps over it: in "-title --help"
      // the second word is a title, not a request.
      line.qt_arguments.push_back(argv[++i]);
    }
  }
  // Ends the list as argv ends. The null counts in size(), so the argument count for Qt is one
  // less.
  line.qt_arguments.push_back(nullptr);

  if (answer) {
    line.request = *answer;
    line.mistake.clear();
    return line;
  }
  if (line.mistake.empty() && files.size() > 1) {
    // Reached only when no option was wrong; "a b c" names "b", the first file too many.
    line.mistake = "more than one file: " + std::string(files[1]);
  }
  if (!line.mistake.empty()) {
    line.request = CommandLine::Request::Mistake;
  } else if (!files.empty()) {
    line.file = std::string(files.front());
  }
  return line;
}

std::string HelpText() {
  return R"(Usage: mutatesto [FILE]
Opens a window for batch find-and-replace in a plain text file, with FILE open in
it when given, as "Apri..." would open it. A file dropped onto the window from a
file manager opens in the same way.

      --help       show this help and stop
      --version    show the version and stop

Qt's own options, such as -platform, -style, -stylesheet and -display, work as in
any Qt program. After "--" every argument is a file's name. See mutatesto(1).
)";
}

std::string VersionText() { return "mutatesto " MUTATESTO_VERSION "\n"; }

std::string MistakeText(std::string_view mistake) {
  return "mutatesto: " + std::string(mistake) +
         "\nUsage: mutatesto [FILE]\nTry 'mutatesto --help' for more information.\n";
}

// The variables are tested first, and the options are walked only when none of them is set. Relies
// on the layout ReadCommandLine builds, name first and null last.
bool CanLookForADisplay(const CommandLine& line, const char* qt_platform, const char* display,
                        const char* wayland_display) {
  const auto set = [](const char* value) { return value != nullptr && *value != '\0'; };
  if (set(qt_platform) || set(display) || set(wayland_display)) return true;
  // After the program's name, each Qt option, followed by its value if it takes one.
  for (std::size_t i = 1; i < line.qt_arguments.size() && line.qt_arguments[i] != nullptr; ++i) {
    const std::string_view option = QtOptionName(line.qt_arguments[i]);
    if (option == "-platform" || option == "-display") return true;
    // Steps over the value, so that "-title -display" is not taken for a chosen display.
    // ReadCommandLine never stores such an option without its value.
    if (IsOneOf(option, kQtOptionsWithValue)) ++i;
  }
  return false;
}

std::string NoDisplayText() {
  return "mutatesto: no display (DISPLAY and WAYLAND_DISPLAY are not set)\n";
}

// With "/home/u" as the current folder, "./a//b/../c" is first joined to "/home/u/./a//b/../c",
// then rebuilt step by step as "/home/u/a/b/../c".
std::string AbsoluteName(std::string_view file) {
  std::string whole;
  if (!file.starts_with('/')) {
    whole = CurrentFolder();
    // Without a current folder the name can only stay as it is.
    if (whole.empty()) return std::string(file);
    // In the root folder this makes two slashes in a row, which the loop below reduces to one.
    whole += '/';
  }
  whole += file;

  std::string name;
  std::size_t start = 0;
  while (start < whole.size()) {
    // After the last slash find returns npos, which min turns into the end of the string.
    const std::size_t end = std::min(whole.find('/', start), whole.size());
    const std::string_view step = std::string_view(whole).substr(start, end - start);
    // A last "." stays: "notes.txt/." is no name of a file, and must fail to open.
    const bool last = end == whole.size();
    if (!step.empty() && (step != "." || last)) {
      name += '/';
      name += step;
    }
    // Skips the slash; after the last step this lies past the end and stops the loop.
    start = end + 1;
  }
  // So does a last slash, for the same reason.
  if (name.empty() || whole.ends_with('/')) name += '/';
  return name;
}

void OpenAtStart(TForm1& form, std::string_view file) {
  // The absolute name is made inside the handler, so a failure there is treated like one in
  // OpenDocument.
  CallHandler([&] { form.OpenDocument(AbsoluteName(file)); });
}

}  // namespace mutatesto
