// SPDX-License-Identifier: GPL-3.0-or-later
// Running the built mutatesto-batch in a folder of real files, for the batch tests.
#pragma once

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ScratchFolder.h"

namespace mutatesto::batch::test {

using mutatesto::test::BecomeNobody;
using mutatesto::test::CanBecomeNobody;
using mutatesto::test::Files;
using mutatesto::test::kNobody;
using mutatesto::test::NamesIn;
using mutatesto::test::ReadFileBytes;
using mutatesto::test::ReportOnASmallFileSystem;
using mutatesto::test::ScratchFolder;
using mutatesto::test::WriteFileBytes;

// What a run of the program gave.
struct ProgramRun {
  int status = -1;  // the exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
  long peak_kib = 0;  // the most memory it held at once (resident), in KiB
};

// The program to run; for an unprivileged run by root, a copy that the user nobody can
// reach (the build folder may sit in a private temporary folder).
[[nodiscard]] const char* ProgramPath(bool unprivileged);

// Runs mutatesto-batch with `args` in `folder`, standard input read from `input`, in
// `locale` (LC_ALL); as the user nobody when `unprivileged` and this process runs as root.
[[nodiscard]] ProgramRun RunBatchProgram(const std::string& folder,
                                         const std::vector<std::string>& args,
                                         const std::string& input = "", bool unprivileged = false,
                                         const std::string& locale = "C.UTF-8");

// Hands the folder and its files to the user nobody when running as root, so that an
// unprivileged run can work in it.
void GiveToUnprivilegedUser(const std::string& folder);

// Bytes with the unprintable ones spelled out, for readable failures.
[[nodiscard]] std::string Escaped(const std::string& bytes);

}  // namespace mutatesto::batch::test
