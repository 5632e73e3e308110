// SPDX-License-Identifier: GPL-3.0-or-later
// --diff against the real run: the diff, applied with patch -p1 to an untouched copy, makes
// the files the real run makes, byte for byte, and git apply takes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BatchProgram.h"

namespace mutatesto::batch::test {
namespace {

using namespace std::string_literals;

struct DiffCase {
  const char* name;
  std::string table;
  Files files;
  std::vector<std::string> options = {};
};

const DiffCase kDiffCases[] = {
    {.name = "CrLfLinesAndAccents",
     .table = "perché\tpoiché\ncittà\tpaese\n",
     .files = {{"a.txt", "Ma perché?\r\nLa città\r\nè bella\r\n"}}},
    {.name = "NoFinalLineBreakOnEitherSide",
     .table = "fine\tend\n",
     .files = {{"a.txt", "uno\ndue\nfine"}, {"b.txt", "fine\n"}}},
    {.name = "LineBreaksTakenAwayAndAdded",
     .table = "\\n\t\nx\tx\\ny\\nz\n",
     .files = {{"a.txt", "a\nb\nc\nx\n"}}},
    {.name = "AFileThatBecomesEmpty",
     .table = "tutto\\n\t\n",
     .files = {{"a.txt", "tutto\n"}, {"b.txt", "tutto\ntutto\n"}}},
    {.name = "AnEmptyFileThatGetsNothing",
     .table = "a\tb\n",
     .files = {{"a.txt", ""}, {"b.txt", "a"}}},
    {.name = "ChangesFarApartAndCloseTogetherInALongFile",
     .table = "[x]\t[y]\n",
     .files = {{"a.txt",
                [] {
                  std::string text;
                  for (int i = 0; i < 200; ++i) {
                    text += "line " + std::to_string(i) +
                            (i % 37 == 0 || i == 100 || i == 104 ? " [x]\n" : "\n");
                  }
                  return text;
                }()}}},
    {.name = "NamesWithSpacesAndQuotes",
     .table = "a\tb\n",
     .files = {{"with space.txt", "a\n"}, {"tab\there.txt", "a\n"}, {"quote\"d.txt", "a\n"}}},
    {.name = "IgnoringCaseAndReverse",
     .table = "uno\tdue\n",
     .files = {{"a.txt", "UNO due\n"}},
     .options = {"-i", "-r"}},
    {.name = "LineBreaksMadeCrLf",
     .table = "x\ty\n",
     .files = {{"a.txt", "x\nb\r\nc"}},
     .options = {"--crlf"}},
};

class DiffCaseTest : public ::testing::TestWithParam<DiffCase> {};

std::vector<std::string> Arguments(const DiffCase& test_case, const std::string& table,
                                   bool diff) {
  std::vector<std::string> args = test_case.options;
  if (diff) args.push_back("--diff");
  args.insert(args.end(), {"-t", table});
  for (const auto& [name, bytes] : test_case.files) args.push_back(name);
  return args;
}

bool Shell(const std::string& folder, const std::string& command) {
  return std::system(("cd '" + folder + "' && " + command + " >/dev/null 2>&1").c_str()) == 0;
}

TEST_P(DiffCaseTest, PatchMakesWhatTheRealRunMakes) {
  const DiffCase& test_case = GetParam();
  const ScratchFolder tables;
  tables.WriteFile("t", test_case.table);
  const ScratchFolder real;
  const ScratchFolder patched;
  real.WriteFiles(test_case.files);
  patched.WriteFiles(test_case.files);

  const ProgramRun real_run = RunBatchProgram(real.path(), Arguments(test_case, tables.Path("t"), false));
  const ProgramRun diff_run =
      RunBatchProgram(patched.path(), Arguments(test_case, tables.Path("t"), true));
  EXPECT_EQ(diff_run.status, real_run.status);
  EXPECT_EQ(patched.ReadFiles(), test_case.files) << "--diff wrote a file";
  // The reports go to standard error, in the words of a dry run.
  EXPECT_NE(diff_run.err.find(real_run.out.substr(0, real_run.out.find(';'))), std::string::npos)
      << diff_run.err;

  patched.WriteFile("changes.diff", diff_run.out);
  EXPECT_TRUE(Shell(patched.path(), "git apply --check changes.diff")) << diff_run.out;
  ASSERT_TRUE(Shell(patched.path(), "patch -p1 --batch < changes.diff")) << diff_run.out;
  Files after_patch = patched.ReadFiles();
  after_patch.erase("changes.diff");
  for (const std::string leftover : {".orig", ".rej"}) {
    for (const auto& [name, bytes] : test_case.files) after_patch.erase(name + leftover);
  }
  const Files after_real = real.ReadFiles();
  ASSERT_EQ(after_patch.size(), after_real.size());
  for (const auto& [name, bytes] : after_real) {
    EXPECT_EQ(Escaped(after_patch.at(name)), Escaped(bytes)) << name << "\n" << diff_run.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DiffCaseTest, ::testing::ValuesIn(kDiffCases),
                         [](const ::testing::TestParamInfo<DiffCase>& info) {
                           return std::string(info.param.name);
                         });

// The layout itself, where patch would not notice: the headers, a quoted name, the hunk
// ranges, the marker of a missing line break, a binary file, nothing for an unchanged one.
TEST(Diff, IsLaidOutAsDiffUWritesIt) {
  const ScratchFolder folder;
  folder.WriteFiles({{"t", "b\tB\n"},
                     {"x.txt", "a\nb\nc"},
                     {"bin.dat", "b\0"s},
                     {"same.txt", "a\n"},
                     {"new\nline.txt", "b\n"}});
  const ProgramRun run =
      RunBatchProgram(folder.path(), {"--diff", "-t", "t", "x.txt", "bin.dat", "same.txt",
                                      "new\nline.txt"});
  EXPECT_EQ(run.status, 0);
  std::string out = run.out;
  // The times are the file's and the run's; they are checked for their shape only.
  const auto cut_times = [&out] {
    std::string plain;
    for (std::size_t at = 0; at < out.size();) {
      const std::size_t tab = out.find('\t', at);
      const std::size_t end = out.find('\n', at);
      if (tab != std::string::npos && tab < end && (out.compare(at, 4, "--- ") == 0 ||
                                                    out.compare(at, 4, "+++ ") == 0)) {
        EXPECT_EQ(out[tab + 5], '-') << out.substr(tab, end - tab);
        plain += out.substr(at, tab - at) + "\t<time>\n";
      } else {
        plain += out.substr(at, end + 1 - at);
      }
      at = end + 1;
    }
    return plain;
  };
  EXPECT_EQ(cut_times(),
            "--- a/x.txt\t<time>\n"
            "+++ b/x.txt\t<time>\n"
            "@@ -1,3 +1,3 @@\n"
            " a\n"
            "-b\n"
            "+B\n"
            " c\n"
            "\\ No newline at end of file\n"
            "Binary files a/bin.dat and b/bin.dat differ\n"
            "--- \"a/new\\nline.txt\"\t<time>\n"
            "+++ \"b/new\\nline.txt\"\t<time>\n"
            "@@ -1 +1 @@\n"
            "-b\n"
            "+B\n");
}

}  // namespace
}  // namespace mutatesto::batch::test
