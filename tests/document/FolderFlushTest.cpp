// SPDX-License-Identifier: GPL-3.0-or-later
// A folder flush that several threads wait for at once: each caller is told how the flush
// that served it went, success or failure, and no caller is left waiting.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "FolderFlush.h"
#include "PosixFile.h"
#include "TestFiles.h"

namespace mutatesto {
namespace {

constexpr int kCallers = 8;

struct FlushCase {
  const char* name;
  bool on_a_folder;  // otherwise on a plain file, which cannot be flushed as a folder
  bool flushed;
  int error;
};

void PrintTo(const FlushCase& c, std::ostream* out) { *out << c.name; }

class FolderFlushCase : public testing::TestWithParam<FlushCase> {};

TEST_P(FolderFlushCase, EveryCallerAtOnceIsToldHowItsFlushWent) {
  const FlushCase& c = GetParam();
  const ScratchFolder scratch;
  const std::string path = c.on_a_folder ? scratch.path() : scratch.WriteFile("plain.txt", "bytes");
  // Open only to name files in it, as the save holds its folder.
  const Descriptor target(::open(path.c_str(), O_PATH | O_CLOEXEC));
  ASSERT_TRUE(target.is_open());
  // Each caller flushes several times, so that callers meet a flush that others began.
  std::vector<int> wrong(kCallers, 0);
  std::vector<std::thread> callers;
  for (int t = 0; t < kCallers; ++t) {
    callers.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        errno = 0;
        const bool flushed = FlushFolder(target.get());
        if (flushed != c.flushed || (!flushed && errno != c.error)) ++wrong[t];
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  for (int t = 0; t < kCallers; ++t) EXPECT_EQ(wrong[t], 0) << "caller " << t;
}

const FlushCase kFlushCases[] = {
    {"Folder", true, true, 0},
    {"PlainFileFailsForEveryCaller", false, false, ENOTDIR},
};

INSTANTIATE_TEST_SUITE_P(Cases, FolderFlushCase, testing::ValuesIn(kFlushCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mutatesto
