// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of mutatesto-batch.
#pragma once

#include <string>
#include <vector>

namespace mutatesto::batch {

struct CommandLine {
  enum class Action { Run, ShowHelp, ShowVersion, Refuse };
  Action action = Action::Run;
  std::string table_path;
  bool ignore_case = false;
  bool reverse = false;
  bool dry_run = false;
  bool diff = false;
  bool recursive = false;            // -R: folders among the files are walked
  bool follow = false;               // --follow: links met while walking are followed
  bool binary = false;               // --binary: walked binary files are run over too
  std::vector<std::string> include;  // --include=GLOB, repeatable
  std::vector<std::string> exclude;  // --exclude=GLOB, repeatable
  bool quiet = false;
  bool crlf = false;
  std::vector<std::string> files;  // "-" for standard input; never empty when running,
                                   // unless the names come from files0_from
  std::string files0_from;         // --files0-from: a list of names, "-" standard input
  std::string refusal;             // why the command line is refused, when it is
};

// Reads the arguments with getopt_long (options may follow the files; "--" ends them). No
// FILE means standard input ("-"), unless the names come from --files0-from, which refuses
// FILEs beside it. Refuses a command line without a table or with an option
// it does not know, telling why in `refusal`. Writes nothing.
[[nodiscard]] CommandLine ParseCommandLine(int argc, char** argv);

// The text of --help.
[[nodiscard]] std::string HelpText();

}  // namespace mutatesto::batch
