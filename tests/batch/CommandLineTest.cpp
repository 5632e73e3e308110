// SPDX-License-Identifier: GPL-3.0-or-later
// The real mutatesto-batch, one named command line per case: the files it leaves, what it
// reports and its exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "BatchProgram.h"
#include "CharacterSet.h"
#include "SaveNames.h"
#include "TestCharsets.h"

namespace mutatesto::batch::test {
namespace {

using namespace std::string_literals;

// One run and what it must give. CommandLineCase writes `before`, runs the program with `args` and
// `input`, then compares `out`, `err`, `status` and `after`. The cases name their fields, which
// C++ takes in declaration order alone, so a new field has to go where the initializers below
// still follow that order; the fields with a default may be left out. A path in `read_only` or
// `unreadable` makes the run unprivileged.
struct Case {
  // Becomes the last part of the test's name, so it must be unique among the cases and hold just
  // letters, digits and underscores, as GoogleTest asks.
  const char* name;
  // A key may hold folders, as in "tree/locked/b.txt". The table's name counts: the cases named
  // .csv are read with commas or semicolons and quotes, those named t or t.txt with tabs. Bytes
  // with a zero inside need the s suffix, as in "a\0"s: a plain literal would end at the first
  // zero byte.
  Files before;  // the folder the program runs in, the table among them
  // Goes to the program through execve with no shell between, so a line break, an escape byte or a
  // quote in a name needs no quoting. The program's own name is left out; RunBatchProgram puts it
  // first.
  std::vector<std::string> args;
  // The table is listed again here, since it too must come out unchanged. The test compares the
  // number of files as well, so a staged file or recovery copy left in the folder fails the case.
  Files after;  // every file in the folder afterwards
  // Holds the reports, unless standard output is meant for text: when standard input is filtered,
  // the text goes here and the reports go to `err`, even in a dry run that writes no text. Names
  // read from standard input are not such text, so with `--files0-from -` the reports stay here.
  std::string out;
  std::string err;
  // 0 when something was replaced, 1 when nothing was found and nothing failed, 2 after an error,
  // even if other files were written. The count decides, not the writing: rows that undo each
  // other give 0 with the file left alone, and --crlf that finds nothing gives 1 although it
  // writes the file. --version gives 0 too.
  int status;
  std::string input = "";                    // standard input
  // Set to mode 0444 after the files are handed over. In its case, ro.txt fails with status 2
  // while a.txt before it and c.txt after it are still written.
  std::vector<std::string> read_only = {};   // files no one may write
  // Set to mode 0. The walk reports such a folder apart from the files: with tree/locked closed,
  // the total is 2 files looked at, 0 failed and 1 folder not walked, yet the status is 2.
  std::vector<std::string> unreadable = {};  // folders no one may read or enter
  // Also decides which table bytes are text: the byte 0xE8 alone is refused under C.UTF-8 but
  // matched under C, and under zh_CN.GBK a backslash after 0x81 is the second half of a character
  // and starts no escape.
  std::string locale = "C.UTF-8";            // LC_ALL of the run
};

// 10,000 rows, "<i>" replaced by "(i)": most of them find nothing.
std::string LongTable() {
  // Row numbers in the reports start at 1 and i starts at 0, so <17> stands in row 18 and <9999>
  // in row 10000. A text with <9999> once and <17> twice is therefore reported as row 18: 2, row
  // 10000: 1, in the table's order and not the text's.
  std::string table;
  for (int i = 0; i < 10000; ++i) {
    table += "<" + std::to_string(i) + ">\t(" + std::to_string(i) + ")\n";
  }
  return table;
}

// Ends the refusal of a CSV row that splits into two fields either way: "Sig.ra, Sig.;Gentili"
// splits once at its comma and once at its semicolon. With a second row "Sig.;Signore", which has
// no comma, the semicolon alone gives two fields throughout, and the same first row is accepted.
constexpr char kQuoteOrTabs[] =
    ": put a text that holds a comma or a semicolon in double quotes, or use the tab format";

// Follows a mistake in the command line itself: no table, an unknown option, or names given beside
// --files0-from. Errors in a table, a list or a file come without it.
constexpr char kTryHelp[] = "Try 'mutatesto-batch --help' for more information.\n";

// A name too long to take ".NAME.mutatesto-recovery" whole: its copy's name is cut and
// hashed, and keeps this much of it.
const std::string kLongName = std::string(240, 'l') + ".txt";
// kLongName has 244 bytes; with the dot in front and the 19 bytes of .mutatesto-recovery that
// makes 264, over the 255 a Linux file name may have. The 218 bytes kept plus those 20 make 238,
// which leaves up to 17 for the hash. The cut falls before .txt, so what is kept is the letter l
// alone. The number must follow the cut that RecoveryName makes.
const std::string kLongNameKept(218, 'l');

// What the program says of a file that a save killed in the middle of a write in place
// left, with its recovery copy: named `file` and `copy` here.
std::string HalfWritten(const std::string& file, const std::string& copy) {
  // Puts `file` and `copy` into the restore command as they are, so it suits names that the shell
  // reads unchanged. A name with a quote is shown in two ways, plain in the sentence and quoted in
  // the command, so the case of it's.txt spells out its message: 'it'\''s.txt' closes the quotes,
  // adds an escaped quote and opens them again.
  return "mutatesto-batch: " + file +
         ": may be part new and part old after an interrupted save; its old bytes are whole "
         "in " +
         copy + ": restore them with cat " + copy + " > " + file +
         " (not mv, which would break its hard links and identity), then remove the copy\n";
}

// Each row works on what the row before left, and its count is taken on that text. With uno to due
// and due to tre, "uno due" becomes "due due" (row 1: 1), then "tre tre" (row 2: 2). --reverse
// swaps the two sides but keeps the order: with a to b and b to c, "c b" becomes "c a", then "b
// a". Unless -q is given, a totals line follows when more than one file was looked at, failed ones
// included; a name given twice does not count again.
const Case kCases[] = {
    {.name = "ForwardRunsEachRowOnTheOutputOfTheRowBefore",
     .before = {{"t", "uno\tdue\ndue\ttre\n"}, {"a.txt", "uno due\n"}},
     .args = {"-t", "t", "a.txt"},
     .after = {{"t", "uno\tdue\ndue\ttre\n"}, {"a.txt", "tre tre\n"}},
     .out = "a.txt: 3 replacements (row 1: 1, row 2: 2); written\n",
     .err = "",
     .status = 0},
    {.name = "ReverseSwapsFindAndReplacementInTheSameRowOrder",
     .before = {{"t", "a\tb\nb\tc\n"}, {"a.txt", "c b"}},
     .args = {"--reverse", "-t", "t", "a.txt"},
     .after = {{"t", "a\tb\nb\tc\n"}, {"a.txt", "b a"}},
     .out = "a.txt: 2 replacements (row 1: 1, row 2: 1); written\n",
     .err = "",
     .status = 0},
    {.name = "IgnoreCaseFollowsTheLocaleCharacterSet",
     .before = {{"t", "perché\tperciò\n"}, {"a.txt", "PERCHÉ Perché perche"}},
     .args = {"-i", "-t", "t", "a.txt"},
     .after = {{"t", "perché\tperciò\n"}, {"a.txt", "perciò perciò perche"}},
     .out = "a.txt: 2 replacements (row 1: 2); written\n",
     .err = "",
     .status = 0},
    {.name = "WithoutIgnoreCaseOnlyTheSameCaseMatches",
     .before = {{"t", "perché\tperciò\n"}, {"a.txt", "PERCHÉ Perché perché"}},
     .args = {"-t", "t", "a.txt"},
     .after = {{"t", "perché\tperciò\n"}, {"a.txt", "PERCHÉ Perché perciò"}},
     .out = "a.txt: 1 replacement (row 1: 1); written\n",
     .err = "",
     .status = 0},
    {.name = "TableEscapesStandForTabLineBreaksAndBackslash",
     .before = {{"t", "\\r\\n\t\\n\r\n\r\na\\tb\t\\\\\r\n"}, {"a.txt", "x\r\ny\r\na\tb"}},
     .args = {"-t", "t", "a.txt"},
     .after = {{"t", "\\r\\n\t\\n\r\n\r\na\\tb\t\\\\\r\n"}, {"a.txt", "x\ny\n\\"}},
     .out = "a.txt: 3 replacements (row 1: 2, row 2: 1); written\n",
     .err = "",
     .status = 0},
    {.name = "RowWithAnEmptyFindTextIsSkipped",
     .before = {{"t", "\tx\na\tb\n"}, {"a.txt", "aa"}},
     .args = {"-t", "t", "a.txt"},
     .after = {{"t", "\tx\na\tb\n"}, {"a.txt", "bb"}},
     .out = "a.txt: 2 replacements (row 2: 2); written\n",
     .err = "",
     .status = 0},
    {.name = "ReportListsOnlyTheRowsThatReplacedInTableOrder",
     .before = {{"t", LongTable()}, {"a.txt", "<9999> <17> <17>"}},
     .args = {"-t", "t", "a.txt"},
     .after = {{"t", LongTable()}, {"a.txt", "(9999) (17) (17)"}},
     .out = "a.txt: 3 replacements (row 18: 2, row 10000: 1); written\n",
     .err = "",
     .status = 0},
    {.name = "MalformedTableNamesItsLineAndNothingIsWritten",
     .before = {{"t", "a\tb\n\nc d\n"}, {"a.txt", "a c d"}},
     .args = {"-t", "t", "a.txt"},
     .after = {{"t", "a\tb\n\nc d\n"}, {"a.txt", "a c d"}},
     .out = "",
     .err = "mutatesto-batch: t:3: no tab between the find text and the replacement\n",
     .status = 2},
    {.name = "MissingTableIsAnError",
     .before = {{"a.txt", "a"}},
     .args = {"-t", "none.tsv", "a.txt"},
     .after = {{"a.txt", "a"}},
     .out = "",
     .err = "mutatesto-batch: none.tsv: No such file or directory\n",
     .status = 2},
    {.name = "MissingFileAmongGoodOnesFailsAloneInArgumentOrder",
     .before = {{"t", "a\tb\n"}, {"a.txt", "a"}, {"c.txt", "ca"}},
     .args = {"-t", "t", "a.txt", "missing.txt", "c.txt"},
     .after = {{"t", "a\tb\n"}, {"a.txt", "b"}, {"c.txt", "cb"}},
     .out = "a.txt: 1 replacement (row 1: 1); written\nc.txt: 1 replacement (row 1: 1); written\n"
            "total: 3 files looked at, 2 written, 2 replacements, 1 failed\n",
     .err = "mutatesto-batch: missing.txt: No such file or directory\n",
     .status = 2},
    {.name = "FolderAmongFilesFailsAlone",
     .before = {{"t", "a\tb\n"}, {"a.txt", "a"}},
     .args = {"-t", "t", ".", "a.txt"},
     .after = {{"t", "a\tb\n"}, {"a.txt", "b"}},
     .out = "a.txt: 1 replacement (row 1: 1); written\n"
            "total: 2 files looked at, 1 written, 1 replacement, 1 failed\n",
     .err = "mutatesto-batch: .: Is a directory\n",
     .status = 2},
    {.name = "FolderThatCannotBeWalkedIsToldAsAFolderAndNotCountedAsAFile",
     .before =
         {{"t", "a\tb\n"}, {"tree/a.txt", "a"}, {"tree/locked/b.txt", "a"}, {"tree/z.txt", "a"}},
     .args = {"-R", "-t", "t", "tree"},
     .after =
         {{"t", "a\tb\n"}, {"tree/a.txt", "b"}, {"tree/locked/b.txt", "a"}, {"tree/z.txt", "b"}},
     .out = "tree/a.txt: 1 replacement (row 1: 1); written\n"
            "tree/z.txt: 1 replacement (row 1: 1); written\n"
            "total: 2 files looked at, 2 written, 2 replacements, 0 failed, 1 folder not walked\n",
     .err = "mutatesto-batch: tree/locked: folder not walked: Permission denied\n",
     .status = 2,
     .unreadable = {"tree/locked"}},
    {.name = "ReadOnlyFileAmongGoodOnesFailsAloneAndKeepsItsBytes",
     .before = {{"t", "a\tb\n"}, {"a.txt", "a"}, {"ro.txt", "a"}, {"c.txt", "a"}},
     .args = {"-t", "t", "a.txt", "ro.txt", "c.txt"},
     .after = {{"t", "a\tb\n"}, {"a.txt", "b"}, {"ro.txt", "a"}, {"c.txt", "b"}},
     .out = "a.txt: 1 replacement (row 1: 1); written\nc.txt: 1 replacement (row 1: 1); written\n"
            "total: 3 files looked at, 2 written, 2 replacements, 1 failed\n",
     .err = "mutatesto-batch: ro.txt: cannot be opened for writing: Permission denied; left as it "
            "was\n",
     .status = 2,
     .read_only = {"ro.txt"}},
    {.name = "ResultThatComesOutEmptyIsWritten",
     .before = {{"t", "x\t\n"}, {"x.txt", "x"}},
     .args = {"-t", "t", "x.txt"},
     .after = {{"t", "x\t\n"}, {"x.txt", ""}},
     .out = "x.txt: 1 replacement (row 1: 1); written\n",
     .err = "",
     .status = 0},
    {.name = "ByteOrderMarkAtTheStartOfATableIsDropped",
     .before = {{"t",
                 "\xEF\xBB\xBF"
                 "uno\tdue\r\n"},
                {"a.txt", "uno"}},
     .args = {"-t", "t", "a.txt"},
     .after = {{"t",
                "\xEF\xBB\xBF"
                "uno\tdue\r\n"},
               {"a.txt", "due"}},
     .out = "a.txt: 1 replacement (row 1: 1); written\n",
     .err = "",
     .status = 0},
    {.name = "TableNamedCsvIsReadAsSpreadsheetsExportIt",
     .before = {{"rows.csv", "uno;\"due; tre\"\r\n\"\"\"x\"\"\";\"y\r\nz\\\"\r\n"},
                {"a.txt", "uno \"x\""}},
     .args = {"-t", "rows.csv", "a.txt"},
     .after = {{"rows.csv", "uno;\"due; tre\"\r\n\"\"\"x\"\"\";\"y\r\nz\\\"\r\n"},
               {"a.txt", "due; tre y\r\nz\\"}},
     .out = "a.txt: 2 replacements (row 1: 1, row 2: 1); written\n",
     .err = "",
     .status = 0},
    // An Italian spreadsheet's export: semicolons, and a comma left unquoted in a text.
    {.name = "SemicolonCsvWithACommaInATextIsReadWithSemicolons",
     .before = {{"rows.csv", "Sig.ra, Sig.;Gentili\r\nSig.;Signore\r\n"},
                {"a.txt", "Sig.ra, Sig. Rossi e Sig. Bianchi"}},
     .args = {"-t", "rows.csv", "a.txt"},
     .after = {{"rows.csv", "Sig.ra, Sig.;Gentili\r\nSig.;Signore\r\n"},
               {"a.txt", "Gentili Rossi e Signore Bianchi"}},
     .out = "a.txt: 2 replacements (row 1: 1, row 2: 1); written\n",
     .err = "",
     .status = 0},
    {.name = "CsvRowThatReadsBothWaysIsRefusedAndNothingIsWritten",
     .before = {{"rows.csv", "Sig.ra, Sig.;Gentili\r\n"}, {"a.txt", "Sig.ra, Sig. Rossi"}},
     .args = {"-t", "rows.csv", "a.txt"},
     .after = {{"rows.csv", "Sig.ra, Sig.;Gentili\r\n"}, {"a.txt", "Sig.ra, Sig. Rossi"}},
     .out = "",
     .err = "mutatesto-batch: rows.csv:1: 2 fields with a comma and 2 with a semicolon"s +
            kQuoteOrTabs + "\n",
     .status = 2},
    {.name = "ZeroByteInATableIsRefusedAndNothingIsWritten",
     .before = {{"t", "a\tb\n\0\tc\n"s}, {"a.txt", "a\0"s}},
     .args = {"-t", "t", "a.txt"},
     .after = {{"t", "a\tb\n\0\tc\n"s}, {"a.txt", "a\0"s}},
     .out = "",
     .err = "mutatesto-batch: t:2: a zero byte (a table holds only text)\n",
     .status = 2},
    {.name = "TableThatIsNotUtf8IsRefusedUnderUtf8",
     .before = {{"t", "caff\xE8\tcoffee\n"}, {"a.txt", "caff\xE8"}},
     .args = {"-t", "t", "a.txt"},
     .after = {{"t", "caff\xE8\tcoffee\n"}, {"a.txt", "caff\xE8"}},
     .out = "",
     .err = "mutatesto-batch: t:1: not valid UTF-8 (byte 0xE8): save it as UTF-8\n",
     .status = 2},
    {.name = "EveryByteIsTextInTheCLocale",
     .before = {{"t", "caff\xE8\tcoffee\n"}, {"a.txt", "caff\xE8"}},
     .args = {"-t", "t", "a.txt"},
     .after = {{"t", "caff\xE8\tcoffee\n"}, {"a.txt", "coffee"}},
     .out = "a.txt: 1 replacement (row 1: 1); written\n",
     .err = "",
     .status = 0,
     .locale = "C"},
    {.name = "LoneLeadByteOfADoubleByteSetIsRefused",
     .before = {{"t", "\xB0\xA1\t1\nx\x81\ty\n"}, {"a.txt", "x\x81\x40"}},
     .args = {"-t", "t", "a.txt"},
     .after = {{"t", "\xB0\xA1\t1\nx\x81\ty\n"}, {"a.txt", "x\x81\x40"}},
     .out = "",
     .err = "mutatesto-batch: t:2: not valid in the locale's character set (lead byte 0x81 "
            "without its second byte)\n",
     .status = 2,
     .locale = "zh_CN.GBK"},
    {.name = "SecondByteWithTheCodeOfABackslashIsPartOfItsCharacter",
     .before = {{"t", "\x81\\\t\xB0\xA1\\\\\n"}, {"a.txt", "a\x81\\b"}},
     .args = {"-t", "t", "a.txt"},
     .after = {{"t", "\x81\\\t\xB0\xA1\\\\\n"}, {"a.txt", "a\xB0\xA1\\b"}},
     .out = "a.txt: 1 replacement (row 1: 1); written\n",
     .err = "",
     .status = 0,
     .locale = "zh_CN.GBK"},
    {.name = "Utf16TableIsRefused",
     .before = {{"t.txt",
                 "\xFF\xFE"
                 "a\0\t\0b\0\r\0\n\0"s},
                {"a.txt", "a"}},
     .args = {"-t", "t.txt", "a.txt"},
     .after = {{"t.txt",
                "\xFF\xFE"
                "a\0\t\0b\0\r\0\n\0"s},
               {"a.txt", "a"}},
     .out = "",
     .err = "mutatesto-batch: t.txt:1: looks like UTF-16: save it as UTF-8\n",
     .status = 2},
    {.name = "Utf16CsvWithoutByteOrderMarkIsRefused",
     .before = {{"t.csv", "a\0;\0b\0\r\0\n\0"s}, {"a.txt", "a"}},
     .args = {"-t", "t.csv", "a.txt"},
     .after = {{"t.csv", "a\0;\0b\0\r\0\n\0"s}, {"a.txt", "a"}},
     .out = "",
     .err = "mutatesto-batch: t.csv:1: looks like UTF-16: save it as UTF-8\n",
     .status = 2},
    {.name = "Utf32TableIsRefusedInTheCLocaleToo",
     .before = {{"t", "a\0\0\0\t\0\0\0b\0\0\0\n\0\0\0"s}, {"a.txt", "a"}},
     .args = {"-t", "t", "a.txt"},
     .after = {{"t", "a\0\0\0\t\0\0\0b\0\0\0\n\0\0\0"s}, {"a.txt", "a"}},
     .out = "",
     .err = "mutatesto-batch: t:1: looks like UTF-32: save it in the locale's character set\n",
     .status = 2,
     .locale = "C"},
    {.name = "TableWithoutEndIsRefusedBeforeItFillsTheMemory",
     .before = {{"a.txt", "a"}},
     .args = {"-t", "/dev/zero", "a.txt"},
     .after = {{"a.txt", "a"}},
     .out = "",
     .err = "mutatesto-batch: /dev/zero: larger than a table may be (256 MiB)\n",
     .status = 2},
    {.name = "FileNamedTwiceIsDoneOnce",
     .before = {{"t", "a\tab\n"}, {"a.txt", "a"}},
     .args = {"-t", "t", "a.txt", "./a.txt", "a.txt"},
     .after = {{"t", "a\tab\n"}, {"a.txt", "ab"}},
     .out = "a.txt: 1 replacement (row 1: 1); written\n",
     .err = "mutatesto-batch: ./a.txt: named twice on the command line; done once\n"
            "mutatesto-batch: a.txt: named twice on the command line; done once\n",
     .status = 0},
    {.name = "NoFileFiltersStandardInputToStandardOutput",
     .before = {{"t", "uno\tdue\n"}},
     .args = {"-t", "t"},
     .after = {{"t", "uno\tdue\n"}},
     .out = "due\0due\r"s,
     .err = "(standard input): 2 replacements (row 1: 2); changed\n",
     .status = 0,
     .input = "uno\0uno\r"s},
    {.name = "DashAmongFilesIsStandardInputAndReportsGoToStandardError",
     .before = {{"t", "uno\tdue\n"}, {"a.txt", "uno"}},
     .args = {"-t", "t", "a.txt", "-"},
     .after = {{"t", "uno\tdue\n"}, {"a.txt", "due"}},
     .out = "tre",
     .err = "a.txt: 1 replacement (row 1: 1); written\n"
            "(standard input): 0 replacements; unchanged\n"
            "total: 2 files looked at, 1 written, 1 replacement, 0 failed\n",
     .status = 0,
     .input = "tre"},
    {.name = "DryRunWritesNothingAndTellsWhatWouldChange",
     .before = {{"t", "a\tb\n"}, {"a.txt", "a"}, {"b.txt", "c"}},
     .args = {"-n", "-t", "t", "a.txt", "b.txt"},
     .after = {{"t", "a\tb\n"}, {"a.txt", "a"}, {"b.txt", "c"}},
     .out = "a.txt: 1 replacement (row 1: 1); would be written\n"
            "b.txt: 0 replacements; unchanged\n"
            "total: 2 files looked at, 1 would be written, 1 replacement, 0 failed\n",
     .err = "",
     .status = 0},
    {.name = "DryRunOnStandardInputWritesNoText",
     .before = {{"t", "a\tb\n"}},
     .args = {"--dry-run", "-t", "t", "-"},
     .after = {{"t", "a\tb\n"}},
     .out = "",
     .err = "(standard input): 1 replacement (row 1: 1); changed\n",
     .status = 0,
     .input = "a"},
    {.name = "ZeroBytesOfAFileAreKept",
     .before = {{"t", "b\t-\n"s}, {"a.txt", "a\0b\0c\0"s}},
     .args = {"-t", "t", "a.txt"},
     .after = {{"t", "b\t-\n"s}, {"a.txt", "a\0-\0c\0"s}},
     .out = "a.txt: 1 replacement (row 1: 1); written\n",
     .err = "",
     .status = 0},
    {.name = "LineBreaksAreKeptAsTheyAre",
     .before = {{"t", "b\tB\n"}, {"a.txt", "a\nb\rc\r\n\n\r"}},
     .args = {"-t", "t", "a.txt"},
     .after = {{"t", "b\tB\n"}, {"a.txt", "a\nB\rc\r\n\n\r"}},
     .out = "a.txt: 1 replacement (row 1: 1); written\n",
     .err = "",
     .status = 0},
    {.name = "CrlfMakesEveryLineBreakCrLfBeforeTheRows",
     .before = {{"t", "b\\r\\n\tB\n"}, {"a.txt", "a\nb\rc\r\n\n\r"}},
     .args = {"--crlf", "-t", "t", "a.txt"},
     .after = {{"t", "b\\r\\n\tB\n"}, {"a.txt", "a\r\nBc\r\n\r\n\r\n"}},
     .out = "a.txt: 1 replacement (row 1: 1); line breaks made CR LF; written\n",
     .err = "",
     .status = 0},
    {.name = "CrlfAloneWritesTheFileButFindsNothing",
     .before = {{"t", "x\ty\n"}, {"a.txt", "a\nb"}},
     .args = {"--crlf", "-t", "t", "a.txt"},
     .after = {{"t", "x\ty\n"}, {"a.txt", "a\r\nb"}},
     .out = "a.txt: 0 replacements; line breaks made CR LF; written\n",
     .err = "",
     .status = 1},
    // --files0-from: names as find -print0 writes them, spaces and line breaks kept.
    {.name = "NamesFromAListKeepTheirSpacesAndLineBreaks",
     .before = {{"t", "a\tb\n"},
                {"a b.txt", "a"},
                {"new\nline.txt", "aa"},
                {"list", "a b.txt\0new\nline.txt\0"s}},
     .args = {"-t", "t", "--files0-from=list"},
     .after = {{"t", "a\tb\n"},
               {"a b.txt", "b"},
               {"new\nline.txt", "bb"},
               {"list", "a b.txt\0new\nline.txt\0"s}},
     .out = "a b.txt: 1 replacement (row 1: 1); written\n"
            "\"new\\nline.txt\": 2 replacements (row 1: 2); written\n"
            "total: 2 files looked at, 2 written, 3 replacements, 0 failed\n",
     .err = "",
     .status = 0},
    // A name cannot drive the terminal; spaces and accents are shown as they are.
    {.name = "NamesWithControlCharactersAreShownQuotedWithEscapes",
     .before = {{"t", "a\tb\n"},
                {"esc\x1b[2J.txt", "a"},
                {"città e spazi.txt", "a"},
                {"c1\xc2\x9b.txt", "a"},
                {"q\"\\\t.txt", "a"}},
     .args = {"-t", "t", "esc\x1b[2J.txt", "./esc\x1b[2J.txt", "città e spazi.txt",
              "c1\xc2\x9b.txt", "q\"\\\t.txt", "gone\n.txt"},
     .after = {{"t", "a\tb\n"},
               {"esc\x1b[2J.txt", "b"},
               {"città e spazi.txt", "b"},
               {"c1\xc2\x9b.txt", "b"},
               {"q\"\\\t.txt", "b"}},
     .out = "\"esc\\033[2J.txt\": 1 replacement (row 1: 1); written\n"
            "città e spazi.txt: 1 replacement (row 1: 1); written\n"
            "\"c1\\302\\233.txt\": 1 replacement (row 1: 1); written\n"
            "\"q\\\"\\\\\\t.txt\": 1 replacement (row 1: 1); written\n"
            "total: 5 files looked at, 4 written, 4 replacements, 1 failed\n",
     .err = "mutatesto-batch: \"./esc\\033[2J.txt\": named twice on the command line; done once\n"
            "mutatesto-batch: \"gone\\n.txt\": No such file or directory\n",
     .status = 2},
    {.name = "NamesFromStandardInputWithoutAFinalZeroByte",
     .before = {{"t", "a\tb\n"}, {"x.txt", "a"}},
     .args = {"-n", "-t", "t", "--files0-from", "-"},
     .after = {{"t", "a\tb\n"}, {"x.txt", "a"}},
     .out = "x.txt: 1 replacement (row 1: 1); would be written\n",
     .err = "",
     .status = 0,
     .input = "x.txt"},
    {.name = "NamesBesideAListAreRefused",
     .before = {{"t", "a\tb\n"}, {"x.txt", "a"}, {"list", "x.txt"}},
     .args = {"-t", "t", "--files0-from=list", "x.txt"},
     .after = {{"t", "a\tb\n"}, {"x.txt", "a"}, {"list", "x.txt"}},
     .out = "",
     .err = "mutatesto-batch: extra operand 'x.txt'\n"
            "file operands cannot be combined with --files0-from\n"s +
            kTryHelp,
     .status = 2},
    {.name = "AnEmptyNameInAListIsRefusedBeforeAnyFile",
     .before = {{"t", "a\tb\n"}, {"x.txt", "a"}, {"list", "x.txt\0\0y.txt"s}},
     .args = {"-t", "t", "--files0-from=list"},
     .after = {{"t", "a\tb\n"}, {"x.txt", "a"}, {"list", "x.txt\0\0y.txt"s}},
     .out = "",
     .err = "mutatesto-batch: list: invalid zero-length file name at entry 2\n",
     .status = 2},
    {.name = "ListOfNamesOverItsLimitIsRefusedBeforeAnyFile",
     .before = {{"t", "a\tb\n"}},
     .args = {"-t", "t", "--files0-from=/dev/zero"},
     .after = {{"t", "a\tb\n"}},
     .out = "",
     .err = "mutatesto-batch: /dev/zero: list of names over 256 MiB\n",
     .status = 2},
    {.name = "DashInANameListReadFromStandardInputIsRefused",
     .before = {{"t", "a\tb\n"}},
     .args = {"-t", "t", "--files0-from=-"},
     .after = {{"t", "a\tb\n"}},
     .out = "",
     .err = "mutatesto-batch: when reading file names from standard input, no file name of '-' "
            "allowed\n",
     .status = 2,
     .input = "-\0"s},
    {.name = "QuietLeavesOutTheTotals",
     .before = {{"t", "a\tb\n"}, {"a.txt", "a"}, {"b.txt", "c"}},
     .args = {"-q", "-t", "t", "a.txt", "b.txt"},
     .after = {{"t", "a\tb\n"}, {"a.txt", "b"}, {"b.txt", "c"}},
     .out = "",
     .err = "",
     .status = 0},
    {.name = "NothingFoundAnywhereExitsWithOne",
     .before = {{"t", "x\ty\n"}, {"a.txt", "a"}, {"b.txt", "b"}},
     .args = {"-t", "t", "a.txt", "b.txt"},
     .after = {{"t", "x\ty\n"}, {"a.txt", "a"}, {"b.txt", "b"}},
     .out = "a.txt: 0 replacements; unchanged\nb.txt: 0 replacements; "
            "unchanged\ntotal: 2 files looked at, 0 written, 0 replacements, 0 failed\n",
     .err = "",
     .status = 1},
    {.name = "RowsThatUndoEachOtherCountButLeaveTheFile",
     .before = {{"t", "a\tb\nb\ta\n"}, {"a.txt", "a"}},
     .args = {"-t", "t", "a.txt"},
     .after = {{"t", "a\tb\nb\ta\n"}, {"a.txt", "a"}},
     .out = "a.txt: 2 replacements (row 1: 1, row 2: 1); unchanged\n",
     .err = "",
     .status = 0},
    {.name = "RowsThatUndoEachOtherIgnoringCaseLeaveTheFile",
     .before = {{"t", "a\tb\nB\tA\n"}, {"a.txt", "xAx"}},
     .args = {"-i", "-t", "t", "a.txt"},
     .after = {{"t", "a\tb\nB\tA\n"}, {"a.txt", "xAx"}},
     .out = "a.txt: 2 replacements (row 1: 1, row 2: 1); unchanged\n",
     .err = "",
     .status = 0},
    {.name = "RowsThatUndoEachOtherWithCrlfOverCrLfBreaksLeaveTheFile",
     .before = {{"t", "a\tb\nb\ta\n"}, {"a.txt", "xa\r\n"}},
     .args = {"--crlf", "-t", "t", "a.txt"},
     .after = {{"t", "a\tb\nb\ta\n"}, {"a.txt", "xa\r\n"}},
     .out = "a.txt: 2 replacements (row 1: 1, row 2: 1); unchanged\n",
     .err = "",
     .status = 0},
    {.name = "RowsThatUndoEachOtherInADryRunWouldWriteNothing",
     .before = {{"t", "a\tb\nb\ta\n"}, {"a.txt", "a"}},
     .args = {"-n", "-t", "t", "a.txt"},
     .after = {{"t", "a\tb\nb\ta\n"}, {"a.txt", "a"}},
     .out = "a.txt: 2 replacements (row 1: 1, row 2: 1); unchanged\n",
     .err = "",
     .status = 0},
    {.name = "RowsThatUndoEachOtherOnStandardInputLeaveItUnchanged",
     .before = {{"t", "a\tb\nB\tA\n"}},
     .args = {"-i", "-t", "t"},
     .after = {{"t", "a\tb\nB\tA\n"}},
     .out = "xAx",
     .err = "(standard input): 2 replacements (row 1: 1, row 2: 1); unchanged\n",
     .status = 0,
     .input = "xAx"},
    {.name = "QuietTellsOnlyErrorsAndMayFollowTheFiles",
     .before = {{"t", "a\tb\n"}, {"a.txt", "a"}},
     .args = {"-t", "t", "a.txt", "gone.txt", "--quiet"},
     .after = {{"t", "a\tb\n"}, {"a.txt", "b"}},
     .out = "",
     .err = "mutatesto-batch: gone.txt: No such file or directory\n",
     .status = 2},
    {.name = "DoubleDashEndsTheOptions",
     .before = {{"t", "a\tb\n"}, {"-i", "A"}},
     .args = {"-t", "t", "--", "-i"},
     .after = {{"t", "a\tb\n"}, {"-i", "A"}},
     .out = "-i: 0 replacements; unchanged\n",
     .err = "",
     .status = 1},
    {.name = "NoTableIsRefused",
     .before = {{"a.txt", "a"}},
     .args = {"a.txt"},
     .after = {{"a.txt", "a"}},
     .out = "",
     .err = "mutatesto-batch: no table given (-t TABLE)\n"s + kTryHelp,
     .status = 2},
    {.name = "UnknownOptionIsRefused",
     .before = {{"t", "a\tb\n"}, {"a.txt", "a"}},
     .args = {"--whole-words", "-t", "t", "a.txt"},
     .after = {{"t", "a\tb\n"}, {"a.txt", "a"}},
     .out = "",
     .err = "mutatesto-batch: unknown option --whole-words\n"s + kTryHelp,
     .status = 2},
    // What a killed save leaves beside a file is never run over: its recovery copy holds the
    // only whole copy of the old bytes, and its staged file goes with the next save.
    {.name = "RecoveryCopyNamedIsRefused",
     .before = {{"t", "a\tb\n"}, {"d/a.txt", "b"}, {"d/.a.txt.mutatesto-recovery", "a"}},
     .args = {"-t", "t", "d/.a.txt.mutatesto-recovery"},
     .after = {{"t", "a\tb\n"}, {"d/a.txt", "b"}, {"d/.a.txt.mutatesto-recovery", "a"}},
     .out = "",
     .err = "mutatesto-batch: d/.a.txt.mutatesto-recovery: is a recovery copy of d/a.txt; "
            "restore or remove it first\n",
     .status = 2},
    {.name = "RecoveryCopyOfALongNameIsRefused",
     .before = {{"t", "a\tb\n"}, {RecoveryName(kLongName), "a"}},
     .args = {"-n", "-t", "t", RecoveryName(kLongName)},
     .after = {{"t", "a\tb\n"}, {RecoveryName(kLongName), "a"}},
     .out = "",
     .err = "mutatesto-batch: " + RecoveryName(kLongName) +
            ": is a recovery copy of a file whose name begins with " + kLongNameKept +
            "; restore or remove it first\n",
     .status = 2},
    {.name = "StagedFileNamedIsRefused",
     .before = {{"t", "a\tb\n"}, {".a.txt.mutatesto-staged", "a"}},
     .args = {"--diff", "-t", "t", ".a.txt.mutatesto-staged"},
     .after = {{"t", "a\tb\n"}, {".a.txt.mutatesto-staged", "a"}},
     .out = "",
     .err = "mutatesto-batch: .a.txt.mutatesto-staged: is a staged file of an interrupted save "
            "of a.txt; the next save of a.txt removes it\n",
     .status = 2},
    // Where no unnamed file can be made, a recovery copy is filled under a staged name: one
    // that a kill left is no copy of the old bytes, and the next save of its file removes it.
    {.name = "StagedRecoveryCopyNamedIsRefused",
     .before = {{"t", "a\tb\n"},
                {"a.txt", "a"},
                {"..a.txt.mutatesto-recovery.mutatesto-staged", "a"}},
     .args = {"-t", "t", "..a.txt.mutatesto-recovery.mutatesto-staged"},
     .after = {{"t", "a\tb\n"},
               {"a.txt", "a"},
               {"..a.txt.mutatesto-recovery.mutatesto-staged", "a"}},
     .out = "",
     .err = "mutatesto-batch: ..a.txt.mutatesto-recovery.mutatesto-staged: is a staged file of an "
            "interrupted save of a.txt; the next save of a.txt removes it\n",
     .status = 2},
    {.name = "StagedRecoveryCopyBesideIsNoCopyAndGoesWithTheNextSave",
     .before = {{"t", "a\tb\n"},
                {"a.txt", "a"},
                {"..a.txt.mutatesto-recovery.mutatesto-staged", "a"}},
     .args = {"-t", "t", "a.txt"},
     .after = {{"t", "a\tb\n"}, {"a.txt", "b"}},
     .out = "a.txt: 1 replacement (row 1: 1); written\n",
     .err = "",
     .status = 0},
    {.name = "FileWithARecoveryCopyBesideIsRefused",
     .before = {{"t", "a\tb\n"}, {"a.txt", "b a"}, {".a.txt.mutatesto-recovery", "a a"}},
     .args = {"-t", "t", "a.txt"},
     .after = {{"t", "a\tb\n"}, {"a.txt", "b a"}, {".a.txt.mutatesto-recovery", "a a"}},
     .out = "",
     .err = HalfWritten("a.txt", ".a.txt.mutatesto-recovery"),
     .status = 2},
    {.name = "DryRunOnAFileWithARecoveryCopyBesideIsRefused",
     .before = {{"t", "a\tb\n"}, {"a.txt", "b a"}, {".a.txt.mutatesto-recovery", "a a"}},
     .args = {"-n", "-t", "t", "a.txt"},
     .after = {{"t", "a\tb\n"}, {"a.txt", "b a"}, {".a.txt.mutatesto-recovery", "a a"}},
     .out = "",
     .err = HalfWritten("a.txt", ".a.txt.mutatesto-recovery"),
     .status = 2},
    {.name = "DiffOnAFileWithARecoveryCopyBesideIsRefused",
     .before = {{"t", "a\tb\n"}, {"a.txt", "b a"}, {".a.txt.mutatesto-recovery", "a a"}},
     .args = {"--diff", "-t", "t", "a.txt"},
     .after = {{"t", "a\tb\n"}, {"a.txt", "b a"}, {".a.txt.mutatesto-recovery", "a a"}},
     .out = "",
     .err = HalfWritten("a.txt", ".a.txt.mutatesto-recovery"),
     .status = 2},
    {.name = "RestoreCommandQuotesNamesForTheShell",
     .before = {{"t", "a\tb\n"}, {"it's.txt", "b"}, {".it's.txt.mutatesto-recovery", "a"}},
     .args = {"-t", "t", "it's.txt"},
     .after = {{"t", "a\tb\n"}, {"it's.txt", "b"}, {".it's.txt.mutatesto-recovery", "a"}},
     .out = "",
     .err = "mutatesto-batch: it's.txt: may be part new and part old after an interrupted save; "
            "its old bytes are whole in .it's.txt.mutatesto-recovery: restore them with cat "
            "'.it'\\''s.txt.mutatesto-recovery' > 'it'\\''s.txt' (not mv, which would break its "
            "hard links and identity), then remove the copy\n",
     .status = 2},
    {.name = "WalkLeavesOutRecoveryCopiesAndStagedFilesAndRefusesTheirFile",
     .before = {{"t", "a\tb\n"},
                {"d/a.txt", "b a"},
                {"d/.a.txt.mutatesto-recovery", "a a"},
                {"d/.gone.txt.mutatesto-staged", "a"},
                {"d/" + RecoveryName(kLongName), "a"},
                {"d/x.txt", "a"}},
     .args = {"-R", "-t", "t", "d"},
     .after = {{"t", "a\tb\n"},
               {"d/a.txt", "b a"},
               {"d/.a.txt.mutatesto-recovery", "a a"},
               {"d/.gone.txt.mutatesto-staged", "a"},
               {"d/" + RecoveryName(kLongName), "a"},
               {"d/x.txt", "b"}},
     .out = "d/x.txt: 1 replacement (row 1: 1); written\n"
            "total: 2 files looked at, 1 written, 1 replacement, 1 failed\n",
     .err = HalfWritten("d/a.txt", "d/.a.txt.mutatesto-recovery"),
     .status = 2},
    {.name = "VersionIsTheProjectVersion",
     .before = {},
     .args = {"--version"},
     .after = {},
     .out = "mutatesto-batch 1.4.0.0\n",
     .err = "",
     .status = 0},
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class CommandLineCase : public testing::TestWithParam<Case> {};

// The order of the setup matters: the files must exist before they are handed over, and the modes
// come last, on the finished tree. The checks are EXPECTs, so one run reports a wrong message,
// status and file together.
TEST_P(CommandLineCase, LeavesTheFilesReportsAndStatus) {
  const Case& c = GetParam();
  // Root passes over permission bits, so under root a file of mode 0444 could still be written and
  // a folder of mode 0 still be walked. These cases therefore run as the user nobody.
  const bool unprivileged = !c.read_only.empty() || !c.unreadable.empty();
  if (unprivileged && !CanBecomeNobody()) {
    GTEST_SKIP() << "cannot run as an unprivileged user here";
  }
  // Asked in this process before the run, as the child would otherwise be given an LC_ALL it
  // cannot use and the case would fail for a reason of the machine's. MissingLocale settles what
  // the test reports; the return ends the case before a folder is made.
  if (!CharacterSet::FromLocale(c.locale.c_str())) {
    return mutatesto::test::MissingLocale("no " + c.locale + " locale on this machine");
  }
  const ScratchFolder folder;
  folder.WriteFiles(c.before);
  // Comes after WriteFiles because it hands over the files it finds. Without it the user nobody
  // might be unable to write even the files that the case expects to change; when the tests do not
  // run as root it does nothing.
  if (unprivileged) GiveToUnprivilegedUser(folder.path());
  // 0444 takes the write bit from the owner as well, so owning the file does not let the user
  // nobody open it for writing.
  for (const std::string& name : c.read_only) ::chmod(folder.Path(name).c_str(), 0444);
  for (const std::string& name : c.unreadable) ::chmod(folder.Path(name).c_str(), 0);

  // The folder is the child's working folder, so the arguments and the expected messages use short
  // relative names and need not know the scratch path.
  const ProgramRun run = RunBatchProgram(folder.path(), c.args, c.input, unprivileged, c.locale);

  // Escaped on both sides. It doubles backslashes, so different bytes keep different spellings and
  // the comparison is as strict as one of the raw bytes, while a failure shows a carriage return
  // or a zero byte as \x0D or \x00 rather than sending it to the terminal.
  EXPECT_EQ(Escaped(run.out), Escaped(c.out));
  EXPECT_EQ(Escaped(run.err), Escaped(c.err));
  EXPECT_EQ(run.status, c.status);
  const Files after = folder.ReadFiles();
  // The loop below looks up the expected names and would not notice an extra file; the count does.
  // If a staged file stayed behind where 3 files should become 2, the loop would pass and this
  // line would fail with 3 against 2.
  EXPECT_EQ(after.size(), c.after.size()) << "files left behind or gone";
  for (const auto& [name, bytes] : c.after) {
    // at would throw for a name that is gone, so count is asked first and <missing> is compared
    // instead of the bytes; the failure then names the file and the loop goes on.
    EXPECT_EQ(Escaped(after.count(name) ? after.at(name) : "<missing>"), Escaped(bytes)) << name;
  }
}

// Names each test after its case, as in
// Runs/CommandLineCase.LeavesTheFilesReportsAndStatus/NoTableIsRefused, so a filter can pick one
// out. Without the last argument GoogleTest would number them, and a case put in the middle would
// shift the numbers after it.
INSTANTIATE_TEST_SUITE_P(Runs, CommandLineCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// A file held by another run is refused at once, not waited for, and keeps its bytes. The lock is
// taken here in the test's own process, before the program starts, and is held until the program
// has ended.
TEST(SharedFile, FileLockedByAnotherRunIsToldSoAndKept) {
  const ScratchFolder folder;
  folder.WriteFiles({{"t", "a\tb\n"}, {"a.txt", "a"}});
  // Another open file of the same file, as another run holds it.
  const int other_run = ::open(folder.Path("a.txt").c_str(), O_RDONLY | O_CLOEXEC);
  // An flock lock belongs to the open file, so the program's own open of a.txt meets it although
  // both sides may run as the same user. LOCK_NB makes this call fail instead of blocking if the
  // lock is taken. O_CLOEXEC closes the child's copy of the descriptor at exec.
  ASSERT_EQ(::flock(other_run, LOCK_EX | LOCK_NB), 0);

  const ProgramRun run = RunBatchProgram(folder.path(), {"-t", "t", "a.txt"});

  ::close(other_run);
  EXPECT_EQ(run.err, "mutatesto-batch: a.txt: locked by another run of mutatesto-batch\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(folder.ReadFiles().at("a.txt"), "a");
}

// Two names made by a hard link differ as text, so comparing paths would not find them out; the
// files themselves have to be compared. The case FileNamedTwiceIsDoneOnce covers the other way,
// one name spelled in two ways.
TEST(SharedFile, TwoNamesOfOneFileAreDoneOnce) {
  const ScratchFolder folder;
  // The replacement holds the find text, so a second pass would show: a becomes ab after one pass
  // and abb after two.
  folder.WriteFiles({{"t", "a\tab\n"}, {"a.txt", "a"}});
  ASSERT_EQ(::link(folder.Path("a.txt").c_str(), folder.Path("b.txt").c_str()), 0);

  const ProgramRun run = RunBatchProgram(folder.path(), {"-t", "t", "a.txt", "b.txt"});

  EXPECT_EQ(run.out, "a.txt: 1 replacement (row 1: 1); written\n");
  EXPECT_EQ(run.err, "mutatesto-batch: b.txt: named twice on the command line; done once\n");
  EXPECT_EQ(run.status, 0);
  // Read through the second name: ab shows that the write kept the hard link. Had a.txt been
  // replaced by a new file, b.txt would still hold a.
  EXPECT_EQ(folder.ReadFiles().at("b.txt"), "ab");
}

// Reports that cannot be told fail the run, wherever they go.
struct FullStream {
  const char* name;
  const char* args;
  const char* redirections;  // one of the streams to /dev/full, standard error to "err" or not
  // Null when standard error itself goes to /dev/full: the message is lost with it, and the exit
  // status is what remains to check.
  const char* err;           // what "err" holds, when standard error goes there
};

// On Linux a write to /dev/full fails with ENOSPC, whose text is "No space left on device". The
// rows follow where the reports go: to standard output in a dry run over files, and to standard
// error when standard output is taken by a diff or by filtered text. The table turns the a of
// a.txt into b, so there is a replacement to report; the dry run and the filter would otherwise
// end with 0.
const FullStream kFullStreams[] = {
    {"ReportsOnStandardOutput", "-n -t t a.txt", ">/dev/full 2>err",
     "mutatesto-batch: standard output: No space left on device\n"},
    {"ReportsOnStandardErrorBesideADiff", "--diff -t t a.txt", ">out 2>/dev/full", nullptr},
    {"ReportsOnStandardErrorBesideAFilteredText", "-t t - <a.txt", ">out 2>/dev/full", nullptr},
};

// GoogleTest finds this by the type of its argument, so it must stay in the same namespace as
// FullStream. Without it a failure would print the struct's bytes.
void PrintTo(const FullStream& stream, std::ostream* out) { *out << stream.name; }

class ReportStream : public testing::TestWithParam<FullStream> {};

// Goes through the shell and not RunBatchProgram, which ties the three streams to temporary files
// and could not point one at /dev/full. The files out and err are made in the scratch folder,
// beside the table and a.txt.
TEST_P(ReportStream, ThatCannotBeWrittenFailsTheRun) {
  const FullStream& stream = GetParam();
  const ScratchFolder folder;
  folder.WriteFiles({{"t", "a\tb\n"}, {"a.txt", "a"}});
  // The program's path is a string literal from the build, joined to its neighbours by the
  // compiler. The single quotes keep a path with spaces in one piece, and && keeps the program
  // from starting in the wrong folder if cd fails.
  const std::string command = "cd '" + folder.path() + "' && '" MUTATESTO_BATCH_PROGRAM "' " +
                              stream.args + " " + stream.redirections;

  // The shell ends with the status of its last command, here the program's, and std::system gives
  // it back in the form of wait, hence the macros below. Unlike in RunBatchProgram, the program
  // here inherits the environment of the tests.
  const int status = std::system(command.c_str());

  // WEXITSTATUS means something only after a normal exit, so WIFEXITED comes first. The raw status
  // is printed on failure, so that a signal can be told from an exit.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  if (stream.err != nullptr) {
    // The shell makes err when it sets up the redirection, so the file is there even if the
    // program wrote nothing, and a missing message shows as a difference.
    EXPECT_EQ(folder.ReadFiles().at("err"), stream.err);
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, ReportStream, testing::ValuesIn(kFullStreams),
                         [](const testing::TestParamInfo<FullStream>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace mutatesto::batch::test
