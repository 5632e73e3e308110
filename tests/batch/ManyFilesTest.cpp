// SPDX-License-Identifier: GPL-3.0-or-later
// One run of the real program over a few hundred generated files, in parallel, checked
// file by file against the core's own pass: the bytes, and the files that had nothing to
// change left untouched; and its reports, in argument order, against the lines it must
// print, written out in ManyFilesReports/.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BatchProgram.h"
#include "CharacterSet.h"
#include "SubstitutionPass.h"

namespace mutatesto::batch::test {
namespace {

using namespace std::string_literals;

constexpr int kFiles = 300;

// The lines the program prints for each kind of run, a file named after the kind: one line
// a file in argument order, with the row counts the core's pass gives for its text, then
// the total. The texts come from a fixed seed: a change to RandomText, the table or the
// file names needs the lines written anew.
const std::string kReportsFolder = MANY_FILES_REPORTS "/";

// The rows as the table file writes them, and as the core takes them.
const char kTableFile[] = "ciao\tsalve\n\\r\\n\t\\n\n\tvuoto\nÉ\te\\r\nx\\ty\t\\\\\nsalve\tCIAO\n";
const SubstitutionTable kTable = {{"ciao", "salve"}, {"\r\n", "\n"}, {"", "vuoto"},
                                  {"É", "e\r"},      {"x\ty", "\\"}, {"salve", "CIAO"}};

std::string RandomText(std::mt19937& random) {
  static const std::vector<std::string> kPieces = {
      "ciao", "Ciao", "CIAO", "é", "É", "\r\n", "\n", "\r", "\0"s, " ", "x", "\t", "y", "\xC3"};
  std::string text;
  const std::size_t pieces = random() % 60;
  for (std::size_t i = 0; i < pieces; ++i) text += kPieces[random() % kPieces.size()];
  return text;
}

struct Identity {
  ino_t inode;
  std::int64_t modified_ns;
};

Identity IdentityOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return {status.st_ino, status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec};
}

// The ways a file goes through the rows: ignoring case, and matching exactly either way.
struct RunKind {
  const char* name;
  bool ignore_case;
  PassDirection direction;
};

const RunKind kRunKinds[] = {{"IgnoringCase", true, PassDirection::Forward},
                             {"Exact", false, PassDirection::Forward},
                             {"ExactReverse", false, PassDirection::Reverse}};

void PrintTo(const RunKind& kind, std::ostream* out) { *out << kind.name; }

class ManyFiles : public testing::TestWithParam<RunKind> {};

TEST_P(ManyFiles, EachFileGetsTheCoresPassAndReportsComeInArgumentOrder) {
  const RunKind& kind = GetParam();
  const std::optional<CharacterSet> charset = CharacterSet::FromLocale("C.UTF-8");
  ASSERT_TRUE(charset.has_value());
  const ScratchFolder folder;
  folder.WriteFile("t", kTableFile);
  std::mt19937 random(7);
  std::vector<std::string> names;
  std::vector<std::string> texts;
  std::vector<std::string> args = {"-t", "t"};
  if (kind.ignore_case) args.push_back("--ignore-case");
  if (kind.direction == PassDirection::Reverse) args.push_back("--reverse");
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%03d.txt", (i * 7) % kFiles);  // not in folder order
    names.push_back(name);
    texts.push_back(RandomText(random));
    folder.WriteFile(name, texts.back());
    args.push_back(name);
  }
  std::vector<Identity> before;
  for (const std::string& name : names) before.push_back(IdentityOf(folder.Path(name)));

  const ProgramRun run = RunBatchProgram(folder.path(), args);

  bool any_replaced = false;
  const Files after = folder.ReadFiles();
  for (int i = 0; i < kFiles; ++i) {
    const PassResult pass = RunSubstitutionPass(
        texts[i], kTable, kind.ignore_case ? Case::Ignore : Case::Exact, kind.direction, *charset);
    for (const std::size_t count : pass.RowCounts) any_replaced |= count > 0;
    ASSERT_EQ(Escaped(after.at(names[i])), Escaped(pass.Text)) << names[i];
    if (pass.Outcome != PassOutcome::Changed) {
      const Identity now = IdentityOf(folder.Path(names[i]));
      EXPECT_EQ(now.inode, before[i].inode) << names[i] << " was written";
      EXPECT_EQ(now.modified_ns, before[i].modified_ns) << names[i] << " was written";
    }
  }
  // A line a file, in the order of the arguments, and the total.
  EXPECT_EQ(run.out, ReadFileBytes(kReportsFolder + std::string(kind.name) + ".txt"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, any_replaced ? 0 : 1);
  EXPECT_EQ(after.size(), static_cast<std::size_t>(kFiles) + 1) << "files left behind";
}

INSTANTIATE_TEST_SUITE_P(Kinds, ManyFiles, testing::ValuesIn(kRunKinds),
                         [](const testing::TestParamInfo<RunKind>& info) {
                           return info.param.name;
                         });

// A large file shares its rows out between two threads and is written in many pieces.
TEST(LargeFile, GetsTheCoresPassWhenStreamedOnTwoThreads) {
  const std::optional<CharacterSet> charset = CharacterSet::FromLocale("C.UTF-8");
  ASSERT_TRUE(charset.has_value());
  std::mt19937 random(11);
  std::string pattern;
  while (pattern.size() < (std::size_t{1} << 20)) pattern += RandomText(random);
  std::string text;
  while (text.size() < (std::size_t{70} << 20)) text += pattern;
  text += "ciao";  // an occurrence in the very last bytes
  const ScratchFolder folder;
  folder.WriteFile("t", kTableFile);
  folder.WriteFile("large.txt", text);

  const ProgramRun run = RunBatchProgram(folder.path(), {"-q", "-t", "t", "large.txt"});

  const PassResult pass =
      RunSubstitutionPass(text, kTable, Case::Exact, PassDirection::Forward, *charset);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const Files after = folder.ReadFiles();
  EXPECT_TRUE(after.at("large.txt") == pass.Text);
  EXPECT_EQ(after.size(), 2u) << "files left behind";
}

// Rows that undo each other over a file larger than the sink keeps of one side ahead of
// the other, on two threads: the result is compared as it comes and the file left as it
// was, not written again.
TEST(LargeFile, WhoseRowsUndoEachOtherIsLeftAsItWasWhenStreamedOnTwoThreads) {
  std::mt19937 random(13);
  std::string text;
  while (text.size() < (std::size_t{24} << 20)) text += "acd \n"[random() % 5];
  const ScratchFolder folder;
  folder.WriteFile("t", "a\tbbb\nbbb\ta\n");
  const std::string path = folder.WriteFile("large.txt", text);
  const Identity before = IdentityOf(path);
  const std::size_t found = static_cast<std::size_t>(std::count(text.begin(), text.end(), 'a'));

  const ProgramRun run = RunBatchProgram(folder.path(), {"-t", "t", "large.txt"});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "large.txt: " + std::to_string(2 * found) +
                         " replacements (row 1: " + std::to_string(found) +
                         ", row 2: " + std::to_string(found) + "); unchanged\n");
  const Identity after = IdentityOf(path);
  EXPECT_EQ(after.inode, before.inode) << "written again";
  EXPECT_EQ(after.modified_ns, before.modified_ns) << "written again";
  EXPECT_TRUE(ReadFileBytes(path) == text);
}

// A list of 200,000 names, as find -print0 writes them for a tree of that many files, is
// held in little more than its own bytes: the most memory the program holds at once
// (resident, as the kernel counts it when the program ends) over the whole list is at most
// twice the list's size above what it holds over the list's first thousand names, which
// is what the run needs whatever the list.
TEST(LongList, IsHeldInLittleMoreThanItsOwnBytes) {
#if MUTATESTO_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's own memory hides the program's";
#endif
  constexpr int kFolders = 200;
  constexpr int kFilesAFolder = 1000;
  const ScratchFolder folder;
  const auto measure = [&]() -> std::string {
    std::ostringstream wrong;
    folder.WriteFile("t", "a\tb\n");
    std::string list;
    std::string first_names;
    std::FILE* const whole = std::fopen(folder.Path("list").c_str(), "wb");
    ::mkdir(folder.Path("docs").c_str(), 0755);
    for (int f = 0; f < kFolders; ++f) {
      char name[64];
      std::snprintf(name, sizeof name, "docs/chapter-%03d", f);
      ::mkdir(folder.Path(name).c_str(), 0755);
      for (int i = 0; i < kFilesAFolder; ++i) {
        std::snprintf(name, sizeof name, "docs/chapter-%03d/section-%06d-notes.md", f,
                      f * kFilesAFolder + i);
        const int file = ::open(folder.Path(name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (file < 0) return "cannot make the files";
        ::close(file);
        std::fwrite(name, 1, std::strlen(name) + 1, whole);
        if (f == 0) first_names.append(name, std::strlen(name) + 1);
      }
    }
    const long list_size = std::ftell(whole);
    std::fclose(whole);
    folder.WriteFile("first", first_names);

    const ProgramRun small =
        RunBatchProgram(folder.path(), {"-n", "-q", "-t", "t", "--files0-from=first"});
    const ProgramRun large =
        RunBatchProgram(folder.path(), {"-n", "-q", "-t", "t", "--files0-from=list"});
    if (small.status != 1 || large.status != 1) {
      wrong << "status " << small.status << " and " << large.status << ": " << large.err << "\n";
    }
    const long grown = (large.peak_kib - small.peak_kib) * 1024;
    if (grown > 2 * list_size) {
      wrong << "a list of " << list_size << " bytes took " << grown << " bytes more than "
            << first_names.size() << " bytes of it\n";
    }
    return wrong.str();
  };
  // Made on a file system in memory where one can be mounted: faster to make and remove.
  const std::optional<std::string> report =
      ReportOnASmallFileSystem(folder.path(), std::size_t{64} << 20, measure);
  EXPECT_EQ(report ? *report : measure(), "");
}

}  // namespace
}  // namespace mutatesto::batch::test
