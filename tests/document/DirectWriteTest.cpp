// SPDX-License-Identifier: GPL-3.0-or-later
// Large contents written past the page cache: every byte lands where it belongs, whatever
// the size and the position the write starts from, and a refused write says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "DirectWrite.h"
#include "OtherProcess.h"
#include "PosixFile.h"
#include "TestFiles.h"

namespace mutatesto {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Bytes that differ from block to block, so that a piece written in the wrong place shows.
std::string Varied(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  }
  return bytes;
}

struct WriteCase {
  const char* name;
  std::string before;  // written first, through the cache
  std::size_t size;
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

class DirectWriteCase : public testing::TestWithParam<WriteCase> {};

TEST_P(DirectWriteCase, EveryByteLandsInItsPlace) {
  const WriteCase& c = GetParam();
  const ScratchFolder folder;
  const std::string path = folder.Path("file");
  const std::string content = Varied(c.size);
  {
    const Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    ASSERT_TRUE(file.is_open());
    ASSERT_TRUE(file.WriteAll(c.before));
    ASSERT_TRUE(WriteAllPastTheCache(file, content));
    ASSERT_TRUE(file.WriteAll("end"));
  }
  EXPECT_TRUE(ReadFileBytes(path) == c.before + content + "end");
}

const WriteCase kWriteCases[] = {
    {"SmallThroughTheCache", "", 5 * kMiB + 7},
    {"JustBelowTheSizeWorthGoingDirect", "", 32 * kMiB - 1},
    {"WholeBlocksOnly", "", 40 * kMiB},
    {"PartialPieceAndPartialBlockAtTheEnd", "", 41 * kMiB + 4095},
    {"StartingOffABlockBoundary", "abc", 33 * kMiB + 1},
    {"StartingOnABlockBoundaryAfterOtherBytes", std::string(4096, 'x'), 33 * kMiB + 1},
};

INSTANTIATE_TEST_SUITE_P(Sizes, DirectWriteCase, testing::ValuesIn(kWriteCases),
                         [](const testing::TestParamInfo<WriteCase>& info) {
                           return info.param.name;
                         });

TEST(DirectWrite, FileSizeLimitStopsTheWriteWithAnError) {
  const ScratchFolder folder;
  const std::string path = folder.Path("file");
  const std::string report = ReportFromChildProcess([&]() -> std::string {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{20 * kMiB, 20 * kMiB};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (WriteAllPastTheCache(file, Varied(40 * kMiB))) return "written";
    return errno == EFBIG ? "too large" : "failed otherwise";
  });
  EXPECT_EQ(report, "too large");
}

}  // namespace
}  // namespace mutatesto
