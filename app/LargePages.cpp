// SPDX-License-Identifier: GPL-3.0-or-later
#include "LargePages.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace mutatesto {

namespace {

constexpr const char* kTunable = "glibc.malloc.hugetlb";
constexpr const char* kTunables = "GLIBC_TUNABLES";
// Set only across the restart: the value GLIBC_TUNABLES had before it, behind a mark
// that tells an empty value from none.
constexpr const char* kFormerTunables = "MUTATESTO_FORMER_GLIBC_TUNABLES";
constexpr char kSetMark = '=';

bool UnderADebugger() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("TracerPid:", 0) == 0) return std::strtol(line.c_str() + 10, nullptr, 10) != 0;
  }
  return false;
}

}  // namespace

void RestartWithLargePages(char* argv[]) {
  if (std::getenv(kFormerTunables) != nullptr) return;  // this is the restarted program
  const char* tunables = std::getenv(kTunables);
  const std::string former = tunables != nullptr ? tunables : "";
  if (former.find(kTunable) != std::string::npos || UnderADebugger()) return;
  const std::string wanted = former + (former.empty() ? "" : ":") + kTunable + "=1";
  const std::string remembered = tunables != nullptr ? kSetMark + former : "";
  if (setenv(kFormerTunables, remembered.c_str(), 1) != 0) return;
  if (setenv(kTunables, wanted.c_str(), 1) == 0) execv("/proc/self/exe", argv);
  // Still here: the restart failed, and the program runs on with ordinary pages.
  ForgetLargePagesRestart();
}

void ForgetLargePagesRestart() {
  const char* remembered = std::getenv(kFormerTunables);
  if (remembered == nullptr) return;
  if (remembered[0] == kSetMark) {
    setenv(kTunables, remembered + 1, 1);
  } else {
    unsetenv(kTunables);
  }
  unsetenv(kFormerTunables);
}

}  // namespace mutatesto
