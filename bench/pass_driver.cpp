// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one Forward substitution pass over a file, for timing against other tools.
//   pass_driver [-i] <text file> <table.tsv> <out file>
// -i ignores case. The character set is UTF-8 (C.UTF-8). The text file is mapped, not
// read. Prints the seconds spent in the pass itself, without reading and writing, to
// standard error.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "BenchFiles.h"
#include "SubstitutionPass.h"

int main(int argc, char** argv) {
  using namespace mutatesto;
  using namespace mutatesto::bench;
  int arg = 1;
  const bool ignore_case = argc > 1 && std::strcmp(argv[1], "-i") == 0;
  if (ignore_case) ++arg;
  if (argc - arg != 3) {
    std::fprintf(stderr, "usage: %s [-i] <text file> <table.tsv> <out file>\n", argv[0]);
    return 2;
  }
  const MappedFile text(argv[arg]);
  const std::optional<SubstitutionTable> table = ReadTable(argv[arg + 1]);
  if (!text.IsOpen() || !table) {
    std::fprintf(stderr, "%s: cannot read %s or %s\n", argv[0], argv[arg], argv[arg + 1]);
    return 1;
  }
  const CharacterSet charset = CharacterSet::Utf8();
  const auto start = std::chrono::steady_clock::now();
  const PassResult result =
      RunSubstitutionPass(text.Bytes(), *table, ignore_case ? Case::Ignore : Case::Exact,
                          PassDirection::Forward, charset);
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  if (!WriteWholeFile(argv[arg + 2], result.Text)) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[arg + 2]);
    return 1;
  }
  std::fprintf(stderr, "pass_seconds=%.6f outcome=%s\n", spent.count(),
               result.Outcome == PassOutcome::Changed ? "Changed" : "NotFound");
  return 0;
}
