// SPDX-License-Identifier: GPL-3.0-or-later
// mutatesto-batch: the window's find-and-replace table run over files from the command line.
#include <malloc.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "BatchRun.h"
#include "CommandLine.h"
#include "FileList.h"
#include "FolderWalk.h"
#include "NamePool.h"
#include "ProcessCharacterSet.h"
#include "RunList.h"
#include "TableFile.h"

using namespace mutatesto;
using namespace mutatesto::batch;

// Every file's text and result are freed before the next file's are made. Keeping that
// memory in the process, rather than giving it back to the kernel after each file and
// faulting it in again page by page for the next, halves the time of a run over many
// small files. Texts of over 32 MiB still get mappings of their own, given back at once.
void KeepFreedMemoryForTheNextFile() {
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

int RunCommandLine(int argc, char** argv) {
  // A write past the file-size limit then fails with EFBIG, which the file is reported
  // with, instead of killing the run.
  std::signal(SIGXFSZ, SIG_IGN);
  // The user's locale gives the character set: which bytes form characters, and their case.
  std::setlocale(LC_ALL, "");
  const CommandLine line = ParseCommandLine(argc, argv);
  switch (line.action) {
    case CommandLine::Action::ShowHelp:
      std::fputs(HelpText().c_str(), stdout);
      return 0;
    case CommandLine::Action::ShowVersion:
      std::printf("mutatesto-batch %s\n", MUTATESTO_VERSION);
      return 0;
    case CommandLine::Action::Refuse:
      std::fprintf(stderr,
                   "mutatesto-batch: %s\nTry 'mutatesto-batch --help' for more information.\n",
                   line.refusal.c_str());
      return 2;
    case CommandLine::Action::Run:
      break;
  }

  SubstitutionTable rows;
  try {
    rows = ReadTableFile(line.table_path, ProcessCharacterSet());
  } catch (const TableError& error) {
    std::fprintf(stderr, "mutatesto-batch: %s\n", error.what());
    return 2;
  }
  // Once for the run: every file's pass shares it.
  const CompiledTable table(std::move(rows),
                            line.reverse ? PassDirection::Reverse : PassDirection::Forward,
                            line.ignore_case ? Case::Ignore : Case::Exact, ProcessCharacterSet());
  BatchSettings settings;
  settings.crlf = line.crlf;
  settings.diff = line.diff;
  settings.dry_run = line.dry_run || line.diff;

  NamePool names;
  if (line.files0_from.empty()) {
    for (const std::string& name : line.files) names.Add(name);
  } else {
    try {
      names = ReadFileList(line.files0_from);
    } catch (const FileListError& error) {
      std::fprintf(stderr, "mutatesto-batch: %s\n", error.what());
      return 2;
    }
  }
  // Standard output carries the text when standard input is among the files.
  bool filter = false;
  names.ForEach([&](NamePool::Ref, std::string_view name) { filter |= name == kStandardStreams; });

  RunList to_run;
  if (line.recursive) {
    const WalkSettings walk{line.follow, line.include, line.exclude};
    to_run = WalkFolders(std::move(names), walk, [](const std::string& warning) {
      std::fprintf(stderr, "mutatesto-batch: %s\n", warning.c_str());
    });
  } else {
    to_run = RunList::Named(std::move(names));
  }
  settings.binary = line.binary;

  RunOutput output;
  // With --diff standard output carries the diffs.
  output.reports = line.quiet ? nullptr : filter || line.diff ? stderr : stdout;
  output.progress = ::isatty(STDERR_FILENO) ? stderr : nullptr;
  return RunBatch(to_run, settings, table, output);
}

int main(int argc, char** argv) {
  KeepFreedMemoryForTheNextFile();
  // What the run needs before its files (the table, the list of names, the walk) may not fit
  // either; RunBatch tells its own shortages.
  try {
    return RunCommandLine(argc, argv);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  std::fputs("mutatesto-batch: out of memory\n", stderr);
  return 2;
}
