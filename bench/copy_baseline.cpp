// SPDX-License-Identifier: GPL-3.0-or-later
// Times ten memcpy copies of a file's bytes into one buffer that is already in memory: the
// floor for a pass of ten rows that each rewrite the whole text. Then times one copy into
// fresh memory, reserved as the core reserves a result: what any pass that returns a new
// text pays once, however few rows find anything.
//   copy_baseline <text file>
// Prints the two times in seconds on one line.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "BenchFiles.h"
#include "CharacterSet.h"
#include "SubstitutionPass.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <text file>\n", argv[0]);
    return 2;
  }
  const std::optional<std::string> text = mutatesto::bench::ReadWholeFile(argv[1]);
  if (!text) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  std::string copy(text->size(), '\0');  // touched once here, so no page faults are timed
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) {
      std::memcpy(copy.data(), text->data(), text->size());
      // Keeps the compiler from dropping copies whose result nobody reads.
      asm volatile("" : : "r"(copy.data()) : "memory");
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    if (spent.count() < best) best = spent.count();
  }
  // A pass of no rows returns exactly that one copy.
  const mutatesto::CharacterSet charset = mutatesto::CharacterSet::Utf8();
  const auto start = std::chrono::steady_clock::now();
  const mutatesto::PassResult fresh =
      mutatesto::RunSubstitutionPass(*text, {}, mutatesto::Case::Exact,
                                     mutatesto::PassDirection::Forward, charset);
  const std::chrono::duration<double> fresh_copy = std::chrono::steady_clock::now() - start;
  asm volatile("" : : "r"(fresh.Text.data()) : "memory");
  std::printf("%.6f %.6f\n", best, fresh_copy.count());
  return 0;
}
