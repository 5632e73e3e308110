// SPDX-License-Identifier: GPL-3.0-or-later
// The restart that gives the program huge pages: once, with the tunable, and leaving the
// environment of later programs as the user had it.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

namespace {

struct RestartCase {
  const char* name;
  const char* environment;  // for env(1): what the user started the program with
  const char* seen;
};

const RestartCase kCases[] = {
    {"NoTunablesGetTheOneRestart", "-u GLIBC_TUNABLES",
     "start\nstart\nstarted with glibc.malloc.hugetlb=1\nleft (none)\n"},
    {"OwnTunablesAreKept", "GLIBC_TUNABLES=glibc.malloc.check=0",
     "start\nstart\nstarted with glibc.malloc.check=0:glibc.malloc.hugetlb=1\n"
     "left glibc.malloc.check=0\n"},
    {"EmptyTunablesStayEmpty",
     "GLIBC_TUNABLES=", "start\nstart\nstarted with glibc.malloc.hugetlb=1\nleft \n"},
    {"UsersOwnChoiceOfHugePagesIsNotRestarted", "GLIBC_TUNABLES=glibc.malloc.hugetlb=0",
     "start\nstarted with glibc.malloc.hugetlb=0\nleft glibc.malloc.hugetlb=0\n"},
};

std::string OutputOf(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "<cannot run " + command + ">";
  std::string output;
  char buffer[256];
  while (const std::size_t count = fread(buffer, 1, sizeof buffer, pipe))
    output.append(buffer, count);
  pclose(pipe);
  return output;
}

TEST(LargePagesRestart, StartsOnceMoreWithTheTunableAndRestoresTheEnvironment) {
  for (const RestartCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OutputOf(std::string("env ") + c.environment + " " + LARGE_PAGES_PROBE), c.seen);
  }
}

}  // namespace
