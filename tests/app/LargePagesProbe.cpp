// SPDX-License-Identifier: GPL-3.0-or-later
// Starts as the program does, then tells what it saw: one "start" line per start, the
// tunables the last start had, and the environment left for programs started later.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "LargePages.h"

namespace {

std::string Tunables() {
  const char* value = std::getenv("GLIBC_TUNABLES");
  return value != nullptr ? value : "(none)";
}

}  // namespace

int main(int /*argc*/, char* argv[]) {
  // Unbuffered, so that the line of a start replaced by the restart is not lost.
  const char start[] = "start\n";
  if (write(STDOUT_FILENO, start, sizeof start - 1) < 0) return 2;
  mutatesto::RestartWithLargePages(argv);
  const std::string started_with = Tunables();
  mutatesto::ForgetLargePagesRestart();

  std::printf("started with %s\nleft %s\n", started_with.c_str(), Tunables().c_str());
  // The mark the restart sets for itself must be gone.
  if (const char* mark = std::getenv("MUTATESTO_FORMER_GLIBC_TUNABLES")) {
    std::printf("stray mark %s\n", mark);
  }
  return 0;
}
