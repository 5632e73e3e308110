// SPDX-License-Identifier: GPL-3.0-or-later
// A save acts in the folder it holds open: the folder of a file swapped for a link to
// another folder between the start of a save and its end changes nothing in that other
// folder, on every way of writing, and the file the save began with gets the bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "FileAt.h"
#include "SafeRewrite.h"
#include "SourceFile.h"
#include "TestFiles.h"

namespace mutatesto {
namespace {

namespace fs = std::filesystem;

struct SwapCase {
  const char* name;
  bool second_name;  // a hard link: written in place, with a recovery copy beside it
  bool from_source;  // begun over the file read, as the batch begins; else over its name
};

void PrintTo(const SwapCase& swap_case, std::ostream* out) { *out << swap_case.name; }

class FolderSwappedDuringASave : public ::testing::TestWithParam<SwapCase> {};

TEST_P(FolderSwappedDuringASave, WritesOnlyInTheFolderItHolds) {
  const SwapCase& swap_case = GetParam();
  const ScratchFolder folder;
  fs::create_directory(folder.Path("docs"));
  fs::create_directory(folder.Path("outside"));
  folder.WriteFile("docs/file.txt", "old");
  folder.WriteFile("outside/file.txt", "outside");
  if (swap_case.second_name) {
    fs::create_hard_link(folder.Path("docs/file.txt"), folder.Path("docs/second name.txt"));
  }
  const std::vector<std::string> names = NamesIn(folder.Path("docs"));

  const FileAt file = FileAt::FromPath(folder.Path("docs/file.txt"));
  std::optional<SourceFile> source;
  if (swap_case.from_source) source.emplace(SourceFile::Open(file, SourceFile::Lock::Exclusive));
  SafeRewrite rewrite = source ? SafeRewrite::Begin(*source) : SafeRewrite::Begin(file);
  rewrite.Append("new");
  fs::rename(folder.Path("docs"), folder.Path("moved"));
  fs::create_directory_symlink("outside", folder.Path("docs"));
  rewrite.Commit();

  EXPECT_EQ(ReadFileBytes(folder.Path("outside/file.txt")), "outside");
  EXPECT_EQ(NamesIn(folder.Path("outside")), std::vector<std::string>{"file.txt"});
  EXPECT_EQ(ReadFileBytes(folder.Path("moved/file.txt")), "new");
  EXPECT_EQ(NamesIn(folder.Path("moved")), names);
}

const SwapCase kSwapCases[] = {
    {"RenamedOverItsName", false, false},
    {"RenamedOverTheFileRead", false, true},
    {"WrittenInPlaceOverItsName", true, false},
    {"WrittenInPlaceOverTheFileRead", true, true},
};

INSTANTIATE_TEST_SUITE_P(Ways, FolderSwappedDuringASave, ::testing::ValuesIn(kSwapCases),
                         [](const ::testing::TestParamInfo<SwapCase>& info) {
                           return std::string(info.param.name);
                         });

// A path is looked up once: its link followed, relative to the link's own folder, to the
// file it names, even where that file is not there yet.
TEST(FileAtFromPath, FollowsLinksOnceToTheFileTheyName) {
  const ScratchFolder folder;
  fs::create_directory(folder.Path("real"));
  fs::create_directory(folder.Path("links"));
  folder.WriteFile("real/file.txt", "old");
  fs::create_symlink("../real/file.txt", folder.Path("links/to-file"));
  fs::create_symlink("to-file", folder.Path("links/to-link"));
  fs::create_symlink("../real/new.txt", folder.Path("links/to-new"));

  const FileAt through_two = FileAt::FromPath(folder.Path("links/to-link"));
  EXPECT_EQ(through_two.name(), "file.txt");
  EXPECT_EQ(through_two.path(), folder.Path("links/to-link"));
  EXPECT_EQ(through_two.ShownBeside(".x"), folder.Path("links/../real/.x"));
  const FileAt to_new = FileAt::FromPath(folder.Path("links/to-new"));
  EXPECT_EQ(to_new.name(), "new.txt");
  SafeRewrite rewrite = SafeRewrite::Begin(to_new);
  rewrite.Append("made");
  rewrite.Commit();
  EXPECT_EQ(ReadFileBytes(folder.Path("real/new.txt")), "made");
  EXPECT_TRUE(fs::is_symlink(folder.Path("links/to-new")));
}

}  // namespace
}  // namespace mutatesto
