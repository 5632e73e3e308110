// SPDX-License-Identifier: GPL-3.0-or-later
// -R over one small tree: which files are visited, in which order, and what is left alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "BatchProgram.h"

namespace mutatesto::batch::test {
namespace {

using namespace std::string_literals;

// tree/ holds files at two depths, a hidden folder, version-control folders and the .git
// file of a worktree (a pointer to its repository), a binary file, a FIFO and links to a
// folder and a file outside the tree (and, for --follow, back up to the tree itself);
// "outside" sits beside it.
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
}

}  // namespace
}  // namespace mutatesto::batch::test
