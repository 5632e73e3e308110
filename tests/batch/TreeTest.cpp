// SPDX-License-Identifier: GPL-3.0-or-later
// -R over one small tree: which files are visited, in which order, and what is left alone.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "BatchProgram.h"
#include "BatchRun.h"
#include "CharacterSet.h"
#include "FolderWalk.h"
#include "NamePool.h"
#include "RunList.h"
#include "SaveNames.h"
#include "WalkedFolders.h"

namespace mutatesto::batch::test {
namespace {

using namespace std::string_literals;

// What killed saves left in the tree: recovery copies and staged files, one of a name so
// long that its copy's name was cut and hashed. No walk runs over them.
const std::string kLongName = std::string(240, 'l') + ".txt";
const Files kLeftBySaves = {{"tree/b/.gone.txt.mutatesto-recovery", "a"},
                            {"tree/.gone.md.mutatesto-staged", "a"},
                            {"tree/b/c/" + RecoveryName(kLongName), "a"},
                            {"tree/b/c/" + StagedName(kLongName), "a"}};

// tree/ holds files at two depths, a hidden folder, version-control folders and the .git
// file of a worktree (a pointer to its repository), what killed saves left, a binary file,
// a FIFO and links to a folder and a file outside the tree (and, for --follow, back up to
// the tree itself); "outside" sits beside it.
void MakeTree(const ScratchFolder& folder) {
  for (const char* sub : {"tree", "tree/b", "tree/b/c", "tree/.hidden", "tree/.git", "tree/.svn",
                          "tree/.hg", "outside"}) {
    ASSERT_EQ(::mkdir(folder.Path(sub).c_str(), 0755), 0) << sub;
  }
  folder.WriteFiles({{"t", "a\tz\n"},
                     {"tree/a.txt", "a"},
                     {"tree/B.txt", "a"},
                     {"tree/b/c/deep.md", "a"},
                     {"tree/b/x.txt", "a"},
                     {"tree/.hidden/h.txt", "a"},
                     {"tree/.git/config", "a"},
                     {"tree/.svn/entries", "a"},
                     {"tree/.hg/store", "a"},
                     {"tree/b/.git", "gitdir: /srv/a/.git/worktrees/b\n"},
                     {"tree/binary.dat", "a\0"s},
                     {"outside/o.txt", "a"}});
  folder.WriteFiles(kLeftBySaves);
  ASSERT_EQ(::mkfifo(folder.Path("tree/fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("../outside", folder.Path("tree/linked-folder").c_str()), 0);
  ASSERT_EQ(::symlink("../outside/o.txt", folder.Path("tree/linked-file.txt").c_str()), 0);
  ASSERT_EQ(::symlink("..", folder.Path("tree/b/up").c_str()), 0);
}

struct TreeCase {
  const char* name;
  std::vector<std::string> options;
  std::vector<std::string> visited;  // in the order of the reports
  std::string err = "";
  int status = 0;
};

const TreeCase kTreeCases[] = {
    {.name = "WalksDepthFirstInByteOrderLeavingOutLinksBinaryAndVersionControl",
     .options = {},
     .visited = {"tree/.hidden/h.txt", "tree/B.txt", "tree/a.txt", "tree/b/c/deep.md",
                 "tree/b/x.txt"}},
    {.name = "BinaryFilesWhenAskedFor",
     .options = {"--binary"},
     .visited = {"tree/.hidden/h.txt", "tree/B.txt", "tree/a.txt", "tree/b/c/deep.md",
                 "tree/b/x.txt", "tree/binary.dat"}},
    {.name = "IncludeAndExcludeMatchTheFilesName",
     .options = {"--include=*.txt", "--include=*.md", "--exclude=x*"},
     .visited = {"tree/.hidden/h.txt", "tree/B.txt", "tree/a.txt", "tree/b/c/deep.md"}},
    {.name = "NamesOfWhatSavesLeaveAreLeftOutWhateverTheFilters",
     .options = {"--include=.*", "--include=?.txt"},
     .visited = {"tree/.hidden/h.txt", "tree/B.txt", "tree/a.txt", "tree/b/x.txt"}},
    {.name = "VersionControlNamesAreLeftOutWhateverTheirType",
     .options = {"--include=.git", "--include=*.txt"},
     .visited = {"tree/.hidden/h.txt", "tree/B.txt", "tree/a.txt", "tree/b/x.txt"}},
    {.name = "FollowEntersLinksAndEachFolderOnce",
     .options = {"--follow"},
     .visited = {"tree/.hidden/h.txt", "tree/B.txt", "tree/a.txt", "tree/b/c/deep.md",
                 "tree/b/x.txt", "tree/linked-file.txt"},
     .err = "mutatesto-batch: tree/b/up: already walked; skipped\n"
            "mutatesto-batch: tree/linked-folder/o.txt: the same file as one before it; done "
            "once\n"},
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const TreeCase& tree_case, std::ostream* out) { *out << tree_case.name; }

class TreeCaseTest : public ::testing::TestWithParam<TreeCase> {};

TEST_P(TreeCaseTest, VisitsTheFilesItShouldInOrder) {
  const TreeCase& test_case = GetParam();
  const ScratchFolder folder;
  MakeTree(folder);
  std::vector<std::string> args = {"-n", "-R", "-t", "t"};
  args.insert(args.end(), test_case.options.begin(), test_case.options.end());
  args.push_back("tree");
  const ProgramRun run = RunBatchProgram(folder.path(), args);
  std::string expected;
  for (const std::string& name : test_case.visited) {
    expected += name + ": 1 replacement (row 1: 1); would be written\n";
  }
  expected += "total: " + std::to_string(test_case.visited.size()) + " files looked at, " +
              std::to_string(test_case.visited.size()) + " would be written, " +
              std::to_string(test_case.visited.size()) + " replacements, 0 failed\n";
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.err, test_case.err);
  EXPECT_EQ(run.status, test_case.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, TreeCaseTest, ::testing::ValuesIn(kTreeCases),
                         [](const ::testing::TestParamInfo<TreeCase>& info) {
                           return std::string(info.param.name);
                         });

// A real run writes the walked files and nothing through the links; without -R a folder is
// still the error it was.
TEST(Tree, WritesOnlyInsideTheTreeAndNeedsR) {
  const ScratchFolder folder;
  MakeTree(folder);
  const ProgramRun without = RunBatchProgram(folder.path(), {"-t", "t", "tree"});
  EXPECT_EQ(without.status, 2);
  EXPECT_EQ(without.err, "mutatesto-batch: tree: Is a directory\n");
  const ProgramRun run = RunBatchProgram(folder.path(), {"-q", "-R", "-t", "t", "tree"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(folder.Path("tree/a.txt")), "z");
  EXPECT_EQ(ReadFileBytes(folder.Path("tree/b/c/deep.md")), "z");
  EXPECT_EQ(ReadFileBytes(folder.Path("outside/o.txt")), "a");
  EXPECT_EQ(ReadFileBytes(folder.Path("tree/.git/config")), "a");
  EXPECT_EQ(ReadFileBytes(folder.Path("tree/b/.git")), "gitdir: /srv/a/.git/worktrees/b\n");
  EXPECT_EQ(ReadFileBytes(folder.Path("tree/binary.dat")), "a\0"s);
  for (const auto& [name, bytes] : kLeftBySaves) EXPECT_EQ(ReadFileBytes(folder.Path(name)), bytes);
}

// What a folder of the tree becomes between the walk and the writing of its files.
enum class Swap {
  LinkToAFolderOutside,  // the folder moved away and a link to "outside" put in its place
  AnotherFolder,         // the folder moved away and a new one made in its place
};

struct SwapCase {
  const char* name;
  Swap swap;
  std::size_t folders_kept_open;  // 0: every folder opened again when its file comes
};

void PrintTo(const SwapCase& swap_case, std::ostream* out) { *out << swap_case.name; }

class FolderSwappedAfterTheWalk : public ::testing::TestWithParam<SwapCase> {};

std::string ReadStream(std::FILE* stream) {
  std::string bytes;
  std::rewind(stream);
  for (int c; (c = std::fgetc(stream)) != EOF;) bytes += static_cast<char>(c);
  return bytes;
}

// The walk saw tree/sub; by the time its file is written, another folder stands under that
// name. The files of the folder that was walked are failed and left as they are, and
// nothing outside the tree or in the new folder is touched, whether the walked folder was
// still open or had to be opened again.
TEST_P(FolderSwappedAfterTheWalk, FailsItsFilesAndWritesNothingElsewhere) {
  const Swap swap = GetParam().swap;
  const ScratchFolder folder;
  for (const char* sub : {"tree", "tree/sub", "outside"}) {
    ASSERT_EQ(::mkdir(folder.Path(sub).c_str(), 0755), 0) << sub;
  }
  folder.WriteFiles(
      {{"tree/a.txt", "a"}, {"tree/sub/x.txt", "a"}, {"tree/z.txt", "a"}, {"outside/x.txt", "a"}});
  const std::string tree = folder.Path("tree");
  NamePool names;
  names.Add(tree);
  WalkSettings walk;
  walk.most_folders_open = GetParam().folders_kept_open;
  const RunList files = WalkFolders(std::move(names), walk, [](const std::string&) {});

  ASSERT_EQ(::rename(folder.Path("tree/sub").c_str(), folder.Path("walked-sub").c_str()), 0);
  if (swap == Swap::LinkToAFolderOutside) {
    ASSERT_EQ(::symlink("../outside", folder.Path("tree/sub").c_str()), 0);
  } else {
    ASSERT_EQ(::mkdir(folder.Path("tree/sub").c_str(), 0755), 0);
    folder.WriteFile("tree/sub/x.txt", "a");
  }
  const CompiledTable table({{"a", "z"}}, PassDirection::Forward, Case::Exact,
                            *CharacterSet::FromLocale("C.UTF-8"));
  std::FILE* const reports = std::tmpfile();
  std::FILE* const errors = std::tmpfile();
  const int status =
      RunBatch(files, BatchSettings{}, table, {.reports = reports, .errors = errors});

  EXPECT_EQ(ReadFileBytes(folder.Path("outside/x.txt")), "a");
  EXPECT_EQ(ReadFileBytes(folder.Path("tree/sub/x.txt")), "a");
  EXPECT_EQ(ReadFileBytes(folder.Path("walked-sub/x.txt")), "a");
  EXPECT_EQ(ReadFileBytes(folder.Path("tree/a.txt")), "z");
  EXPECT_EQ(ReadFileBytes(folder.Path("tree/z.txt")), "z");
  EXPECT_EQ(ReadStream(errors), "mutatesto-batch: " + tree + "/sub/x.txt: the folder " + tree +
                                    "/sub was moved or replaced after it was walked\n");
  EXPECT_EQ(status, 2);
  std::fclose(reports);
  std::fclose(errors);
}

const SwapCase kSwapCases[] = {
    {"LinkToAFolderOutsideWhileOpen", Swap::LinkToAFolderOutside, WalkedFolders::kMostOpen},
    {"LinkToAFolderOutsideOnceClosed", Swap::LinkToAFolderOutside, 0},
    {"AnotherFolderWhileOpen", Swap::AnotherFolder, WalkedFolders::kMostOpen},
    {"AnotherFolderOnceClosed", Swap::AnotherFolder, 0},
};

INSTANTIATE_TEST_SUITE_P(Swaps, FolderSwappedAfterTheWalk, ::testing::ValuesIn(kSwapCases),
                         [](const ::testing::TestParamInfo<SwapCase>& info) {
                           return std::string(info.param.name);
                         });

// More folders than a process may hold open at once (1,024 descriptors, the usual limit):
// every file under them is still done.
TEST(Tree, MoreFoldersThanDescriptorsAreAllDone) {
  constexpr int kWide = 34;  // 34 folders of 34 folders: 1,190 in all
  const ScratchFolder folder;
  folder.WriteFile("t", "a\tz\n");
  ASSERT_EQ(::mkdir(folder.Path("tree").c_str(), 0755), 0);
  std::vector<std::string> files;
  for (int outer = 0; outer < kWide; ++outer) {
    const std::string parent = "tree/" + std::to_string(outer);
    ASSERT_EQ(::mkdir(folder.Path(parent).c_str(), 0755), 0);
    for (int inner = 0; inner < kWide; ++inner) {
      const std::string child = parent + "/" + std::to_string(inner);
      ASSERT_EQ(::mkdir(folder.Path(child).c_str(), 0755), 0);
      files.push_back(folder.WriteFile(child + "/f.txt", "a"));
    }
  }
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit limit = before;
  limit.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);  // the program inherits it
  const ProgramRun run = RunBatchProgram(folder.path(), {"-q", "-R", "-t", "t", "tree"});
  ::setrlimit(RLIMIT_NOFILE, &before);

  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  for (const std::string& file : files) ASSERT_EQ(ReadFileBytes(file), "z") << file;
}

}  // namespace
}  // namespace mutatesto::batch::test
