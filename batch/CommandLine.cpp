// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include <getopt.h>

namespace mutatesto::batch {
namespace {

// Turns the argument vector into a CommandLine by running getopt_long over one table of options,
// and holds the help text that describes the same options. Each option found sets its field at
// once; the operands and the rules that span several options are looked at only after the last
// option. A refusal is returned as an action with its words, so nothing is printed here. Options
// without a short letter get codes from 256 up, above any character, so that they cannot collide
// with a letter in the switch.
enum LongOnly : int { kCrlf = 256, kFiles0From, kDiff, kFollow, kBinary, kInclude, kExclude };

// Each null third field makes getopt_long return the fourth, so --quiet and -q reach the same
// case. The row of zeros ends the table. Unambiguous beginnings of long names are accepted too
// (--rec for --recursive), so a new name can make a shortened one ambiguous.
constexpr option kOptions[] = {
    {"table", required_argument, nullptr, 't'},
    {"ignore-case", no_argument, nullptr, 'i'},
    {"reverse", no_argument, nullptr, 'r'},
    {"dry-run", no_argument, nullptr, 'n'},
    {"quiet", no_argument, nullptr, 'q'},
    {"crlf", no_argument, nullptr, kCrlf},
    {"diff", no_argument, nullptr, kDiff},
    {"recursive", no_argument, nullptr, 'R'},
    {"follow", no_argument, nullptr, kFollow},
    {"binary", no_argument, nullptr, kBinary},
    {"include", required_argument, nullptr, kInclude},
    {"exclude", required_argument, nullptr, kExclude},
    {"files0-from", required_argument, nullptr, kFiles0From},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

std::string Refusal(const char* option) { return std::string("unknown option ") + option; }

}  // namespace

// Works through getopt's global variables, so two threads must not parse at the same time. Options
// act in the order given: a repeated --table replaces the earlier one, while --include and
// --exclude add up.
CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  opterr = 0;  // the refusal says what is wrong
  // The scan position is global; setting it back lets a second call start from its own first
  // argument.
  optind = 1;
  int option;
  // The leading colon makes a missing value come back as ':' rather than '?', which keeps the two
  // refusals apart.
  while ((option = getopt_long(argc, argv, ":t:irRnqhV", kOptions, nullptr)) != -1) {
    switch (option) {
      case 't':
        line.table_path = optarg;
        break;
      case 'i':
        line.ignore_case = true;
        break;
      case 'r':
        line.reverse = true;
        break;
      case 'n':
        line.dry_run = true;
        break;
      case 'q':
        line.quiet = true;
        break;
      case kCrlf:
        line.crlf = true;
        break;
      case kDiff:
        line.diff = true;
        break;
      case 'R':
        line.recursive = true;
        break;
      case kFollow:
        line.follow = true;
        break;
      case kBinary:
        line.binary = true;
        break;
      case kInclude:
        line.include.emplace_back(optarg);
        break;
      case kExclude:
        line.exclude.emplace_back(optarg);
        break;
      case kFiles0From:
        line.files0_from = optarg;
        break;
      // Stops at once, so help needs no table, and a bad option counts only if it came earlier.
      case 'h':
        line.action = CommandLine::Action::ShowHelp;
        return line;
      case 'V':
        line.action = CommandLine::Action::ShowVersion;
        return line;
      case ':':
        line.action = CommandLine::Action::Refuse;
        // The scan has already passed the option, so with a last argument of -t this shows "-t".
        line.refusal = std::string("option ") + argv[optind - 1] + " needs a value";
        return line;
      default:
        line.action = CommandLine::Action::Refuse;
        // An unknown letter is left in optopt, so -nx is told as -x; for an unknown long name
        // optopt is 0 and the whole argument is shown.
        line.refusal = optopt != 0 ? Refusal((std::string("-") + static_cast<char>(optopt)).c_str())
                                   : Refusal(argv[optind - 1]);
        return line;
    }
  }
  // getopt_long normally moves operands behind the options: "a -t T b" gives the files a and b.
  for (int i = optind; i < argc; ++i) line.files.emplace_back(argv[i]);
  if (!line.files0_from.empty() && !line.files.empty()) {
    line.action = CommandLine::Action::Refuse;
    line.refusal = "extra operand '" + line.files.front() +
                   "'\nfile operands cannot be combined with --files0-from";
    return line;
  }
  if (line.files.empty() && line.files0_from.empty()) line.files.emplace_back("-");
  // Checked last, so an operand beside --files0-from is told first.
  if (line.table_path.empty()) {
    line.action = CommandLine::Action::Refuse;
    line.refusal = "no table given (-t TABLE)";
  }
  return line;
}

std::string HelpText() {
  return R"(Usage: mutatesto-batch [OPTION]... -t TABLE [FILE]...
Runs a table of find-and-replace rows over each FILE, row after row, and writes each file
that changed back in place, safely. With no FILE, or when FILE is -, reads standard input
and writes the result to standard output.

  -t, --table=TABLE    the rows: one a line, find text TAB replacement;
                       \t \n \r \\ stand for tab, line feed, carriage return, backslash;
                       a TABLE whose name ends in .csv is CSV, as spreadsheets export
                       it: two fields a row, separated by whichever of comma and
                       semicolon gives two on every row (refused when both or neither
                       do); a table is text in the locale's character set: a zero byte,
                       bytes not valid there, UTF-16 or UTF-32 refuse it
  -i, --ignore-case    letters match in any case (the character set of the locale)
  -r, --reverse        run the rows the other way: each replacement becomes its find text
  -n, --dry-run        write nothing; report what would change
      --diff           write nothing; show what would change in each file as a unified
                       diff on standard output, for patch -p1 or git apply, names quoted
                       as diff quotes them (reports go to standard error)
  -q, --quiet          no report per file (errors are still told)
  -R, --recursive      a FILE that is a folder stands for the files under it, walked
                       depth first in byte order of names; .git, .hg and .svn are left
                       out, and so are symbolic links, special files and files with a
                       zero byte in their first 64 KiB (binary)
      --follow         with -R, follow symbolic links met while walking
      --binary         with -R, run over binary files too
      --include=GLOB   with -R, only walked files whose name matches GLOB (repeatable)
      --exclude=GLOB   with -R, no walked file whose name matches GLOB (repeatable)
      --crlf           first make every line break CR LF, as the window does on opening
      --files0-from=F  the FILEs are the names in F (- for standard input), each ended
                       by a zero byte, as find -print0 writes them; no FILE beside it
  -h, --help           show this help and stop
  -V, --version        show the version and stop

Reports, one line per file with the rows that replaced something, go to standard output,
or to standard error when standard input is read; a name holding a control character is
shown in double quotes with C escapes; a run over several files ends with a line of totals.
Exit status: 0 when something was replaced, 1 when nothing was, 2 when a file or a folder
failed, the table could not be used, the reports could not be written, or memory or
threads ran out. See mutatesto-batch(1).
)";
}

}  // namespace mutatesto::batch
