// SPDX-License-Identifier: GPL-3.0-or-later
// --diff against the real run: the diff, applied with patch -p1 or git apply to an untouched
// copy, makes the files the real run makes, byte for byte, whatever the files are named.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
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
    // Each of these makes diff quote the name; patch would stop at "d/trail " written bare.
    {.name = "NamesEndingInASpaceOrInAFolderWithOne",
     .table = "a\tb\n",
     .files = {{"d/trail ", "a\n"}, {" lead.txt", "a\n"}, {"sp ace/x.txt", "a\n"}}},
    {.name = "NamesWithBackslashesAndControlCharacters",
     .table = "a\tb\n",
     .files = {{"back\\slash.txt", "a\n"},
               {"cr\rhere.txt", "a\n"},
               {"bell\a.txt", "a\n"},
               {"esc\x1b[31m.txt", "a\n"},
               {"del\x7f.txt", "a\n"},
               {"v\vf\fb\b.txt", "a\n"}}},
    {.name = "NamesWithBytesAboveAscii",
     .table = "a\tb\n",
     .files = {{"città.txt", "a\n"}, {"\xff\xfe.txt", "a\n"}, {"c1\xc2\x9b.txt", "a\n"}}},
    {.name = "IgnoringCaseAndReverse",
     .table = "uno\tdue\n",
     .files = {{"a.txt", "UNO due\n"}},
     .options = {"-i", "-r"}},
    {.name = "RowsThatUndoEachOtherAndOneThatChanges",
     .table = "a\tb\nb\ta\n",
     .files = {{"a.txt", "a\n"}, {"b.txt", "b\n"}},
     .options = {"-i"}},
    {.name = "LineBreaksMadeCrLf",
     .table = "x\ty\n",
     .files = {{"a.txt", "x\nb\r\nc"}},
     .options = {"--crlf"}},
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const DiffCase& test_case, std::ostream* out) { *out << test_case.name; }

class DiffCaseTest : public ::testing::TestWithParam<DiffCase> {};

std::vector<std::string> Arguments(const DiffCase& test_case, const std::string& table, bool diff) {
  std::vector<std::string> args = test_case.options;
  if (diff) args.push_back("--diff");
  args.insert(args.end(), {"-t", table});
  for (const auto& [name, bytes] : test_case.files) args.push_back(name);
  return args;
}

bool Shell(const std::string& folder, const std::string& command) {
  return std::system(("cd '" + folder + "' && " + command + " >/dev/null 2>&1").c_str()) == 0;
}

// The files of `test_case` after `command` applied the diff to an untouched copy of them;
// nothing when the command failed.
std::optional<Files> Applied(const DiffCase& test_case, const std::string& diff,
                             const std::string& command) {
  const ScratchFolder folder;
  folder.WriteFiles(test_case.files);
  folder.WriteFile("changes.diff", diff);
  if (!Shell(folder.path(), command + " changes.diff")) return std::nullopt;
  Files after = folder.ReadFiles();
  after.erase("changes.diff");
  for (const std::string leftover : {".orig", ".rej"}) {
    for (const auto& [name, bytes] : test_case.files) after.erase(name + leftover);
  }
  return after;
}

TEST_P(DiffCaseTest, PatchAndGitApplyMakeWhatTheRealRunMakes) {
  const DiffCase& test_case = GetParam();
  const ScratchFolder tables;
  tables.WriteFile("t", test_case.table);
  const ScratchFolder real;
  const ScratchFolder untouched;
  real.WriteFiles(test_case.files);
  untouched.WriteFiles(test_case.files);

  const ProgramRun real_run =
      RunBatchProgram(real.path(), Arguments(test_case, tables.Path("t"), false));
  const ProgramRun diff_run =
      RunBatchProgram(untouched.path(), Arguments(test_case, tables.Path("t"), true));
  EXPECT_EQ(diff_run.status, real_run.status);
  EXPECT_EQ(untouched.ReadFiles(), test_case.files) << "--diff wrote a file";
  // The reports go to standard error, in the words of a dry run.
  EXPECT_NE(diff_run.err.find(real_run.out.substr(0, real_run.out.find(';'))), std::string::npos)
      << diff_run.err;

  const Files after_real = real.ReadFiles();
  for (const char* command : {"patch -p1 --batch <", "git apply"}) {
    const std::optional<Files> after = Applied(test_case, diff_run.out, command);
    ASSERT_TRUE(after.has_value()) << command << " refused:\n" << Escaped(diff_run.out);
    ASSERT_EQ(after->size(), after_real.size()) << command;
    for (const auto& [name, bytes] : after_real) {
      ASSERT_EQ(after->count(name), 1u) << command << " lost " << Escaped(name);
      EXPECT_EQ(Escaped(after->at(name)), Escaped(bytes))
          << command << ": " << Escaped(name) << "\n"
          << Escaped(diff_run.out);
    }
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
  const ProgramRun run = RunBatchProgram(
      folder.path(), {"--diff", "-t", "t", "x.txt", "bin.dat", "same.txt", "new\nline.txt"});
  EXPECT_EQ(run.status, 0);
  std::string out = run.out;
  // The times are the file's and the run's; they are checked for their shape only.
  const auto cut_times = [&out] {
    std::string plain;
    for (std::size_t at = 0; at < out.size();) {
      const std::size_t tab = out.find('\t', at);
      const std::size_t end = out.find('\n', at);
      if (tab != std::string::npos && tab < end &&
          (out.compare(at, 4, "--- ") == 0 || out.compare(at, 4, "+++ ") == 0)) {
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

// Each name as GNU diff 3.8 writes it in the headers: in double quotes with C escapes when it
// holds a space, a control character, a double quote, a backslash or a byte above 0x7F.
TEST(Diff, QuotesNamesAsDiffDoes) {
  struct Quoting {
    std::string name;
    std::string header;  // the name after "--- " and before the tab
  };
  const Quoting kQuotings[] = {
      {"plain-name_1.txt", "a/plain-name_1.txt"}, {"trail ", "\"a/trail \""},
      {"two words", "\"a/two words\""},           {"tab\there", "\"a/tab\\there\""},
      {"line\nbreak", "\"a/line\\nbreak\""},      {"quote\"d", "\"a/quote\\\"d\""},
      {"back\\slash", "\"a/back\\\\slash\""},     {"c\ar\bl\vf\fr\r", "\"a/c\\ar\\bl\\vf\\fr\\r\""},
      {"esc\x1b[31m", "\"a/esc\\033[31m\""},      {"del\x7f", "\"a/del\\177\""},
      {"citt\xc3\xa0", "\"a/citt\\303\\240\""},   {"\xff", "\"a/\\377\""},
  };
  const ScratchFolder folder;
  folder.WriteFile("t", "a\tb\n");
  std::vector<std::string> args = {"--diff", "-t", "t"};
  for (const Quoting& quoting : kQuotings) {
    folder.WriteFile(quoting.name, "a\n");
    args.push_back(quoting.name);
  }
  const ProgramRun run = RunBatchProgram(folder.path(), args);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string out = "\n" + run.out;  // each header starts a line
  for (const Quoting& quoting : kQuotings) {
    std::string plus = quoting.header;
    plus[plus[0] == '"' ? 1 : 0] = 'b';
    EXPECT_NE(out.find("\n--- " + quoting.header + "\t"), std::string::npos)
        << Escaped(quoting.name) << " in\n"
        << Escaped(run.out);
    EXPECT_NE(out.find("\n+++ " + plus + "\t"), std::string::npos) << Escaped(quoting.name);
  }
}

}  // namespace
}  // namespace mutatesto::batch::test
