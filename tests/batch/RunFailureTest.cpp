// SPDX-License-Identifier: GPL-3.0-or-later
// A run in this process whose memory or threads run out (FailureInjector): a file that
// cannot have them fails alone with its reason, a run that cannot go on says why, and
// either way the run returns its exit status instead of ending the process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "BatchProgram.h"
#include "BatchRun.h"
#include "FailureInjector.h"
#include "TableFile.h"

namespace mutatesto::batch::test {
namespace {

// Runs with the working folder set to `folder`, as the program runs with names given
// relative to it; the former one comes back at the end.
class InFolder final {
 public:
  explicit InFolder(const std::string& folder) {
    char here[4096];
    if (::getcwd(here, sizeof here) != nullptr) former_ = here;
    EXPECT_EQ(::chdir(folder.c_str()), 0);
  }
  ~InFolder() { EXPECT_EQ(::chdir(former_.c_str()), 0); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::string former_;
};

std::string ReadStream(std::FILE* stream) {
  std::string text;
  std::rewind(stream);
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, stream)) {
    text.append(buffer, got);
  }
  std::fclose(stream);
  return text;
}

// What runs out or fails, and from which size or count.
enum class Shortage {
  Memory,              // every allocation from `limit` bytes on, on any thread
  MemoryOnRunsThread,  // the same on the thread that runs the batch only
  ThreadsForAFile,     // every thread a worker starts for a file
  ThreadsForTheRun,    // every thread after the first `limit`
  FolderFlushes,       // every flush of a folder fails (EIO)
};

struct Failure {
  const char* name;
  Shortage shortage;
  std::size_t limit;
  SubstitutionTable table;
  Files files;
  std::vector<std::string> names;  // to run over, in order
  bool ignore_case = false;        // rows matched ignoring letter case
  std::string reports;
  std::string errors;
  int status;
  Files after;
};

void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

// `count` rows: "<i>" becomes "(i)".
SubstitutionTable ManyRows(int count) {
  SubstitutionTable table;
  for (int i = 0; i < count; ++i) {
    table.push_back({"<" + std::to_string(i) + ">", "(" + std::to_string(i) + ")"});
  }
  return table;
}

// "<0><1>..." with `open` and `close` for < and >.
std::string EachRowOnce(int count, char open = '<', char close = '>') {
  std::string text;
  for (int i = 0; i < count; ++i) text += open + std::to_string(i) + close;
  return text;
}

// A large file: a sparse one, big enough for its rows to be shared out between two threads.
constexpr char kLargeFile[] = "large.dat";
constexpr std::size_t kLargeFileSize = std::size_t{80} << 20;

const std::string kEightMiB = std::string(std::size_t{8} << 20, 'x') + "a";

const Failure kFailures[] = {
    {.name = "FileTooLargeForTheMemoryFailsAlone",
     .shortage = Shortage::Memory,
     .limit = std::size_t{4} << 20,
     .table = {{"a", "b"}},
     .files = {{"a.txt", "a"}, {"big.txt", kEightMiB}, {"c.txt", "a"}},
     .names = {"a.txt", "big.txt", "c.txt"},
     .ignore_case = true,
     .reports = "a.txt: 1 replacement (row 1: 1); written\n"
                "c.txt: 1 replacement (row 1: 1); written\n"
                "total: 3 files looked at, 2 written, 2 replacements, 1 failed\n",
     .errors = "mutatesto-batch: big.txt: out of memory; left as it was\n",
     .status = 2,
     .after = {{"a.txt", "b"}, {"big.txt", kEightMiB}, {"c.txt", "b"}}},
    {.name = "NoThreadForALargeFileFailsItAlone",
     .shortage = Shortage::ThreadsForAFile,
     .limit = 0,
     .table = {{"a", "b"}, {"c", "d"}},
     .files = {{"a.txt", "a"}},
     .names = {"a.txt", kLargeFile},
     .reports = "a.txt: 1 replacement (row 1: 1); written\n"
                "total: 2 files looked at, 1 written, 1 replacement, 1 failed\n",
     .errors = "mutatesto-batch: large.dat: no thread could be started: Resource temporarily "
               "unavailable; left as it was\n",
     .status = 2,
     .after = {{"a.txt", "b"}}},
    {.name = "NoThreadForTheRunStopsItBeforeAnyFile",
     .shortage = Shortage::ThreadsForTheRun,
     .limit = 0,
     .table = {{"a", "b"}},
     .files = {{"a.txt", "a"}, {"c.txt", "a"}},
     .names = {"a.txt", "c.txt"},
     .reports = "",
     .errors = "mutatesto-batch: no thread could be started: Resource temporarily unavailable; "
               "no file was touched\n",
     .status = 2,
     .after = {{"a.txt", "a"}, {"c.txt", "a"}}},
    {.name = "FewerThreadsThanAskedStillRunEveryFile",
     .shortage = Shortage::ThreadsForTheRun,
     .limit = 1,
     .table = {{"a", "b"}},
     .files = {{"a.txt", "a"}, {"c.txt", "a"}, {"e.txt", "a"}},
     .names = {"a.txt", "c.txt", "e.txt"},
     .reports = "a.txt: 1 replacement (row 1: 1); written\n"
                "c.txt: 1 replacement (row 1: 1); written\n"
                "e.txt: 1 replacement (row 1: 1); written\n"
                "total: 3 files looked at, 3 written, 3 replacements, 0 failed\n",
     .errors = "",
     .status = 0,
     .after = {{"a.txt", "b"}, {"c.txt", "b"}, {"e.txt", "b"}}},
    // The rename has given the file its new bytes when the flush of its folder fails: they
    // are the file's, though perhaps not on the disk yet, and nothing was left as it was.
    {.name = "FolderFlushThatFailsAfterTheRenameTellsTheNewBytesAreInPlace",
     .shortage = Shortage::FolderFlushes,
     .limit = 0,
     .table = {{"a", "b"}},
     .files = {{"a.txt", "a"}, {"c.txt", "c"}},
     .names = {"a.txt", "c.txt"},
     .reports = "c.txt: 0 replacements; unchanged\n"
                "total: 2 files looked at, 0 written, 0 replacements, 1 failed\n",
     .errors = "mutatesto-batch: a.txt: Input/output error; its new bytes are in place, but may "
               "not be on the disk yet\n",
     .status = 2,
     .after = {{"a.txt", "b"}, {"c.txt", "c"}}},
    // A few hundred files: the run's list of their outcomes is the largest thing it makes.
    {.name = "NoMemoryForTheRunsOwnListsStopsItBeforeAnyFile",
     .shortage = Shortage::Memory,
     .limit = std::size_t{16} << 10,
     .table = {{"a", "b"}},
     .files =
         [] {
           Files files;
           for (int i = 0; i < 300; ++i) files["f" + std::to_string(i)] = "a";
           return files;
         }(),
     .names =
         [] {
           std::vector<std::string> names;
           for (int i = 0; i < 300; ++i) names.push_back("f" + std::to_string(i));
           return names;
         }(),
     .reports = "",
     .errors = "mutatesto-batch: out of memory; the run stopped\n",
     .status = 2,
     .after =
         [] {
           Files files;
           for (int i = 0; i < 300; ++i) files["f" + std::to_string(i)] = "a";
           return files;
         }()},
    // The report of a file where a thousand rows replaced is a line of some 14 KB.
    {.name = "NoMemoryForAReportStopsTheRun",
     .shortage = Shortage::MemoryOnRunsThread,
     .limit = std::size_t{4} << 10,
     .table = ManyRows(1000),
     .files = {{"a.txt", EachRowOnce(1000)}},
     .names = {"a.txt"},
     .reports = "",
     .errors = "mutatesto-batch: out of memory; the run stopped\n",
     .status = 2,
     .after = {{"a.txt", EachRowOnce(1000, '(', ')')}}},
};

class RunFailure : public testing::TestWithParam<Failure> {};

TEST_P(RunFailure, FailsTheFileOrStopsTheRunWithItsReason) {
  const Failure& failure = GetParam();
  const std::optional<CharacterSet> charset = CharacterSet::FromLocale("C.UTF-8");
  ASSERT_TRUE(charset.has_value());
  const ScratchFolder folder;
  folder.WriteFiles(failure.files);
  NamePool names;
  for (const std::string& name : failure.names) {
    names.Add(name);
    if (name == kLargeFile) {
      ASSERT_EQ(
          ::truncate(folder.WriteFile(kLargeFile, "").c_str(), static_cast<off_t>(kLargeFileSize)),
          0);
    }
  }
  const RunList files = RunList::Named(std::move(names));
  const BatchSettings settings;
  const CompiledTable table(failure.table, PassDirection::Forward,
                            failure.ignore_case ? Case::Ignore : Case::Exact, *charset);
  RunOutput output;
  output.reports = std::tmpfile();
  output.errors = std::tmpfile();
  ASSERT_TRUE(output.reports != nullptr && output.errors != nullptr);

  int status = -1;
  {
    const InFolder in_folder(folder.path());
    switch (failure.shortage) {
      case Shortage::Memory:
      case Shortage::MemoryOnRunsThread: {
        const AllocationsFail no_memory(failure.limit,
                                        failure.shortage == Shortage::MemoryOnRunsThread);
        status = RunBatch(files, settings, table, output);
        break;
      }
      case Shortage::ThreadsForAFile: {
        const ThreadStartsFail no_threads(ThreadStartsFail::Which::OnOtherThreads);
        status = RunBatch(files, settings, table, output);
        break;
      }
      case Shortage::FolderFlushes: {
        const FolderFlushesFail failing_flushes;
        status = RunBatch(files, settings, table, output);
        break;
      }
      case Shortage::ThreadsForTheRun: {
        const ThreadStartsFail no_threads(ThreadStartsFail::Which::AfterTheFirst,
                                          static_cast<int>(failure.limit));
        status = RunBatch(files, settings, table, output);
        break;
      }
    }
  }

  EXPECT_EQ(ReadStream(output.reports), failure.reports);
  EXPECT_EQ(ReadStream(output.errors), failure.errors);
  EXPECT_EQ(status, failure.status);
  Files after = folder.ReadFiles();
  if (after.count(kLargeFile) != 0) {
    EXPECT_EQ(after.at(kLargeFile), std::string(kLargeFileSize, '\0')) << "the large file changed";
    after.erase(kLargeFile);
  }
  EXPECT_EQ(after.size(), failure.after.size()) << "files left behind or gone";
  for (const auto& [name, bytes] : failure.after) {
    EXPECT_TRUE(after.count(name) != 0 && after.at(name) == bytes)
        << name << " is not as it should be";
  }
}

INSTANTIATE_TEST_SUITE_P(Shortages, RunFailure, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<Failure>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace mutatesto::batch::test
