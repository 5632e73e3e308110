// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <optional>
#include <string>

#include "CharacterSet.h"
#include "TestFiles.h"
#include "TextFile.h"

namespace mutatesto {
namespace {

using namespace std::string_literals;

// Checks what loading and saving do to the bytes of real files. ReadDocument turns lone CR and LF
// breaks into CR LF and ends the text at the first zero byte, while SaveDocument writes its text
// unchanged, so only a file that already has CR LF breaks and no zero byte comes back identical.
// Most tests write a source file, load it, save the result and compare the bytes on disk with the
// expected ones, reading them back without the code under test. Each test has its own scratch
// folder, though the cases of one table may share file names.
class TextFileTest : public ::testing::Test {
 protected:
  ScratchFolder folder_;
};

TEST_F(TextFileTest, FileWithOnlyCrLfBreaksRoundTripsByteForByte) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Bytes that are no valid UTF-8 are included on purpose: loading must pass them through, neither
  // replacing nor dropping them.
  const Case cases[] = {
      {"NoFinalLineBreak", "one\r\ntwo\r\nthree"},
      {"FinalLineBreak", "one\r\ntwo\r\n"},
      {"EmptyFile", ""},
      {"OnlyLineBreaks", "\r\n\r\n"},
      {"BytesAbove127", "caf\xE9 \x80\x9F\xA0\r\n\xFF\xFE"},
      {"ValidUtf8", "perch\xC3\xA9 \xE2\x82\xAC 1\r\n\xF0\x9F\x98\x80"},
      {"MalformedUtf8", "\xC3\x28 \xE2\x82 \xC0\xAF \xED\xA0\x80 \xF8\x88\x80\x80\x80 \x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = folder_.WriteFile("source.txt", c.bytes);
    // The cases reuse one target, so bytes left over from a longer earlier case would show: the
    // empty file is saved over ten bytes.
    const std::string target = folder_.Path("target.txt");

    const std::string text = ReadDocument(source, Utf8Text());
    SaveDocument(text, target);

    EXPECT_EQ(text, c.bytes);
    EXPECT_EQ(ReadFileBytes(target), c.bytes);
    EXPECT_EQ(ReadFileBytes(source), c.bytes);
  }
}

TEST_F(TextFileTest, LoadNormalisesBreaksAndEndsTextAtFirstZeroByte) {
  // With its first letter cut off this is 1048575 bytes, so a CR after it is the last byte of the
  // first read and the LF opens the second. Load must remember the CR across that edge to tell one
  // CR LF from a lone CR. At full length, the "x" after it is the first byte of the second read.
  const std::string mebibyte(std::size_t{1} << 20, 'a');
  struct Case {
    const char* name;
    std::string file;
    std::string text;
  };
  const Case cases[] = {
      {"LfBreaksGrowByOneByteEach", "a\nb\n", "a\r\nb\r\n"},
      {"CrBreaksGrowByOneByteEach", "a\rb\r", "a\r\nb\r\n"},
      {"LfCrIsTwoBreaks", "a\n\rb", "a\r\n\r\nb"},
      {"CrCrLfIsTwoBreaks", "a\r\r\nb", "a\r\n\r\nb"},
      {"ZeroByteEndsText", "ab\0cd\nef"s, "ab"},
      {"LeadingZeroByteGivesEmptyText", "\0abc"s, ""},
      {"LoneCrBeforeZeroByteBecomesCrLf", "a\r\0b"s, "a\r\n"},
      {"Utf16LittleEndianKeepsMarkAndFirstLetter", "\xFF\xFEH\0i\0"s, "\xFF\xFEH"},
      {"Utf16BigEndianKeepsOnlyMark", "\xFE\xFF\0H\0i"s, "\xFE\xFF"},
      // The file is read a mebibyte at a time.
      {"CrLfAcrossTheEdgeOfAReadIsKept", mebibyte.substr(1) + "\r\nb",
       mebibyte.substr(1) + "\r\nb"},
      {"LoneCrAtTheEdgeOfAReadBecomesCrLf", mebibyte.substr(1) + "\rb",
       mebibyte.substr(1) + "\r\nb"},
      {"ZeroByteInALaterReadEndsText", mebibyte + "x\n\0\n"s + mebibyte, mebibyte + "x\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = folder_.WriteFile("source.txt", c.file);
    const std::string target = folder_.Path("target.txt");

    const std::string text = ReadDocument(source, Utf8Text());
    SaveDocument(text, target);

    EXPECT_EQ(text, c.text);
    EXPECT_EQ(ReadFileBytes(target), c.text);
    // Loading must leave the source as it was, even where the text differs from it.
    EXPECT_EQ(ReadFileBytes(source), c.file);
  }
}

// With 0x81 as a lead byte, the LF after it belongs to the character and is no line break. Only
// the LF after "x" grows, so four bytes become five.
TEST_F(TextFileTest, LoadKeepsTheTrailByteOfATwoByteCharacterInTheGivenSet) {
  std::array<unsigned char, 256> upper{};
  // The upper-case table maps every byte to itself; this test is only about lead bytes.
  for (std::size_t i = 0; i < upper.size(); ++i) upper[i] = static_cast<unsigned char>(i);
  std::array<bool, 256> lead{};
  lead[0x81] = true;

  EXPECT_EQ(ReadDocument(folder_.WriteFile("source.txt", "\x81\nx\n"),
                         CharacterSet::DoubleByte(upper, lead)),
            "\x81\nx\r\n");
}

TEST_F(TextFileTest, SaveWritesExactlyTheTextItIsGiven) {
  struct Case {
    const char* name;
    // Nothing here means that the target does not exist before the save, which is not the same as
    // an existing empty file.
    std::optional<std::string> existing_file;
    std::string text;
  };
  const Case cases[] = {
      {"NewFile", std::nullopt, "one\r\ntwo"},
      {"LongerExistingFileIsCut", "a much longer former content\r\n", "short"},
      {"ShorterExistingFileIsReplaced", "tiny", "a longer text"},
      {"EmptyTextCreatesEmptyFile", std::nullopt, ""},
      {"EmptyTextEmptiesExistingFile", "former content", ""},
      {"LoneBreaksAreWrittenAsTheyAre", std::nullopt, "a\nb\rc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = folder_.Path(std::string(c.name) + ".txt");
    if (c.existing_file) {
      folder_.WriteFile(std::string(c.name) + ".txt", *c.existing_file);
    }

    SaveDocument(c.text, target);

    EXPECT_EQ(ReadFileBytes(target), c.text);
  }
}

TEST_F(TextFileTest, NewFileGetsReadAndWriteRightsLessTheUmask) {
  // The umask belongs to the whole process. It is put back right after the save, before any
  // assertion can leave the test early.
  const mode_t former_umask = ::umask(022);
  const std::string target = folder_.Path("new.txt");

  SaveDocument("text", target);

  ::umask(former_umask);
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // A file asked for with 0666 under umask 022 gets 0644. The mask 07777 drops the file type and
  // keeps the permission bits with the set-id and sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

// The load is complete before the save opens the same path, because the text is its argument. The
// file grows from 12 to 13 bytes as its LF becomes CR LF.
TEST_F(TextFileTest, FileThatWasLoadedCanBeSavedOver) {
  const std::string path = folder_.WriteFile("document.txt", "first\nsecond");

  SaveDocument(ReadDocument(path, Utf8Text()), path);

  EXPECT_EQ(ReadFileBytes(path), "first\r\nsecond");
}

}  // namespace
}  // namespace mutatesto
