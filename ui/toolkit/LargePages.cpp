#include "LargePages.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace mutatesto {

namespace {
constexpr const char* kTunable = "glibc.malloc.hugetlb";
}  // namespace

void RestartWithLargePages(char* argv[]) {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  std::string wanted = tunables ? tunables : "";
  if (wanted.find(kTunable) != std::string::npos) return;
  wanted += (wanted.empty() ? "" : ":") + std::string(kTunable) + "=1";
  if (setenv("GLIBC_TUNABLES", wanted.c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv);
  // Still here: the restart failed, and the program runs on with ordinary pages.
}

}  // namespace mutatesto
