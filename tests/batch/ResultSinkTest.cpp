// SPDX-License-Identifier: GPL-3.0-or-later
// Where a streamed file's result goes, over real files: nothing begun before the first
// replacement, the file's unchanged bytes copied in front of the rest, whether the result
// differs told right, and a failure on the writing or the reading side told apart.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "BatchProgram.h"
#include "FileError.h"
#include "FileJob.h"
#include "Report.h"
#include "ResultSink.h"
#include "SaveNames.h"
#include "SourceFile.h"

namespace mutatesto::batch::test {
namespace {

// One piece of the result as a pass hands it over: its bytes, and how many replacements
// the pass has made in all so far.
struct Piece {
  std::string bytes;
  std::size_t replaced;
};

struct SinkCase {
  const char* name;
  std::string file;
  std::vector<Piece> pieces;
  bool changed;
  std::string file_after;  // once the replacement, if any, is committed
};

// The file with its old bytes, opened as a run opens it, and the sink over it.
class SinkOverFile final {
 public:
  SinkOverFile(const std::string& bytes, bool dry_run)
      : path_(folder_.WriteFile("file.txt", bytes)),
        source_(SourceFile::Open(FileAt::FromPath(path_),
                                 dry_run ? SourceFile::Lock::Shared : SourceFile::Lock::Exclusive)),
        sink_(dry_run ? nullptr : &source_) {
    // The file is read before its result comes, as a pass reads it.
    sink_.Read(bytes);
  }

  void Feed(const std::vector<Piece>& pieces) {
    for (const Piece& piece : pieces) {
      std::string result = piece.bytes;
      sink_.Take(result, result.size(), piece.replaced);
      EXPECT_EQ(result, "") << "bytes left after they were taken";
    }
  }

  // Makes the result the file's where it differs, as a run does, and returns the file's bytes.
  std::string Finish() {
    if (std::optional<SafeRewrite> save = sink_.TakeSave()) save->Commit();
    return ReadFileBytes(path_);
  }

  [[nodiscard]] const ScratchFolder& folder() const { return folder_; }
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] ResultSink& sink() { return sink_; }

 private:
  ScratchFolder folder_;
  std::string path_;
  SourceFile source_;
  ResultSink sink_;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const SinkCase& c, std::ostream* out) { *out << c.name; }

class ResultSinkCase : public testing::TestWithParam<SinkCase> {};

TEST_P(ResultSinkCase, WritesTheResultBehindTheUnchangedBytesAndTellsWhetherItDiffers) {
  const SinkCase& c = GetParam();
  SinkOverFile over(c.file, false);

  over.Feed(c.pieces);

  EXPECT_EQ(over.sink().Changed(), c.changed);
  EXPECT_EQ(over.Finish(), c.file_after);
  EXPECT_EQ(NamesIn(over.folder().path()), std::vector<std::string>{"file.txt"});
}

TEST_P(ResultSinkCase, InADryRunTellsTheSameAndWritesNothing) {
  const SinkCase& c = GetParam();
  SinkOverFile over(c.file, true);

  over.Feed(c.pieces);

  EXPECT_EQ(over.sink().Changed(), c.changed);
  EXPECT_FALSE(over.sink().SaveBegun()) << "a dry run began a save";
  EXPECT_EQ(over.Finish(), c.file);
  EXPECT_EQ(NamesIn(over.folder().path()), std::vector<std::string>{"file.txt"});
}

const SinkCase kSinkCases[] = {
    {"NothingReplaced",
     "one two three",
     {{"one ", 0}, {"two ", 0}, {"three", 0}},
     false,
     "one two three"},
    {"FirstReplacementInTheLastPiece",
     "one two three",
     {{"one ", 0}, {"two ", 0}, {"THREE", 1}},
     true,
     "one two THREE"},
    {"FirstReplacementInTheFirstPiece", "one two", {{"ONE ", 1}, {"two", 1}}, true, "ONE two"},
    {"RowsThatUndidEachOther", "one two", {{"one ", 0}, {"two", 2}}, false, "one two"},
    {"RowsThatUndidEachOtherThenAChange", "one two", {{"one ", 2}, {"TWO", 3}}, true, "one TWO"},
    {"EmptyResultOfAFile", "one", {{"", 1}}, true, ""},
    {"ResultTheFileBeganWithButShorter", "one two", {{"one ", 0}, {"", 1}}, true, "one "},
    {"ResultLongerThanTheFile", "one", {{"on", 0}, {"e", 1}, {" more", 1}}, true, "one more"},
    {"EmptyPieceAfterTheChange", "one", {{"ONE", 1}, {"", 1}}, true, "ONE"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ResultSinkCase, testing::ValuesIn(kSinkCases),
                         [](const testing::TestParamInfo<SinkCase>& info) {
                           return info.param.name;
                         });

TEST(ResultSink, BeginsNoSaveUntilTheFirstReplacement) {
  SinkOverFile over("one two", false);
  over.Feed({{"one ", 0}});
  EXPECT_FALSE(over.sink().SaveBegun());
  over.Feed({{"TWO", 1}});
  EXPECT_TRUE(over.sink().SaveBegun());
}

TEST(ResultSink, TakesOnlyTheFirstBytesAndLeavesTheRest) {
  SinkOverFile over("one two", false);
  std::string result = "one TWO";
  over.sink().Take(result, 4, 0);
  EXPECT_EQ(result, "TWO");
  over.sink().Take(result, 2, 1);
  EXPECT_EQ(result, "O");
  over.sink().Take(result, 1, 1);
  EXPECT_EQ(over.Finish(), "one TWO");
}

// The unchanged bytes are copied from the file a piece at a time; every piece must come,
// the one that ends them too.
TEST(ResultSink, CopiesUnchangedBytesLargerThanOneCopyPieceWhole) {
  std::string old(std::size_t{33} << 20, '\0');
  for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>('a' + i % 23);
  SinkOverFile over(old, false);
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  for (std::size_t at = 0; at < old.size(); at += kPiece) {
    std::string result = old.substr(at, kPiece);
    over.sink().Take(result, result.size(), 0);
  }
  std::string tail = "and a new ending";
  over.sink().Take(tail, tail.size(), 1);

  ASSERT_TRUE(over.sink().Changed());
  const std::string after = over.Finish();
  EXPECT_EQ(after.size(), old.size() + 16);
  EXPECT_TRUE(after == old + "and a new ending") << "the unchanged bytes did not come whole";
}

// A save that cannot begin is the writing side failing: told as a save failure, in words,
// with the file left as it was.
TEST(ResultSink, ASaveThatCannotBeginIsASaveFailure) {
  SinkOverFile over("one two", false);
  const std::string recovery = RecoveryName(over.path());
  WriteFileBytes(recovery, "the old bytes of an interrupted save");
  over.Feed({{"one ", 0}});

  std::string result = "TWO";
  try {
    over.sink().Take(result, result.size(), 1);
    ADD_FAILURE() << "no failure";
  } catch (const SaveFailure& failure) {
    const std::string message = failure.what();
    EXPECT_TRUE(message.ends_with("; left as it was")) << message;
  }
  EXPECT_FALSE(over.sink().SaveBegun());
  EXPECT_EQ(ReadFileBytes(over.path()), "one two");
  EXPECT_EQ(ReadFileBytes(recovery), "the old bytes of an interrupted save");
}

// A write that fails on the way (here, a full disk) is the writing side failing too.
TEST(ResultSink, AWriteThatFailsIsASaveFailureWithTheFileLeftAsItWas) {
  const ScratchFolder folder;
  const std::string old(20 * 1024, 'o');
  // 64 KiB hold the file, but not a longer result beside it.
  const std::optional<std::string> report = ReportOnASmallFileSystem(folder.path(), 64 * 1024, [&] {
    const std::string path = folder.WriteFile("file.txt", old);
    std::string outcome;
    {
      const SourceFile source =
          SourceFile::Open(FileAt::FromPath(path), SourceFile::Lock::Exclusive);
      ResultSink sink(&source);
      sink.Read(old);
      std::string result(100 * 1024, 'n');
      try {
        sink.Take(result, result.size(), 1);
        outcome = "no failure";
      } catch (const SaveFailure& failure) {
        outcome = failure.what();
      } catch (const std::exception& other) {
        outcome = std::string("<other failure: ") + other.what() + ">";
      }
    }
    outcome += ReadFileBytes(path) == old ? "; kept" : "; changed";
    for (const std::string& name : NamesIn(folder.path())) outcome += "; found " + name;
    return outcome;
  });
  if (!report) GTEST_SKIP() << "cannot mount a small file system here";
  EXPECT_EQ(*report, "No space left on device; left as it was; kept; found file.txt");
}

// The result is compared with the bytes the pass read, never with the file read again: a
// file another program wrote meanwhile is not taken for a changed result (Commit refuses to
// write over it anyway).
TEST(ResultSink, ComparesWithTheBytesAsReadNotWithTheFileNow) {
  SinkOverFile over("one two", true);
  WriteFileBytes(over.path(), "one TWO");
  over.Feed({{"one ", 0}, {"two", 2}});
  EXPECT_FALSE(over.sink().Changed());
}

// The file's bytes as they are read and the result as it comes, in any order: whichever
// side is ahead waits for the other, on one thread or two.
struct Interleaving {
  const char* name;
  std::vector<std::string> steps;  // "f:" bytes of the file, "r:" bytes of the result
  bool changed;
};

const Interleaving kInterleavings[] = {
    {"FileAheadOfTheSameResult", {"f:one ", "f:two", "r:one", "r: two"}, false},
    {"ResultAheadOfTheSameFile", {"f:o", "r:one t", "f:ne t", "r:wo", "f:wo"}, false},
    {"SidesOvertakingEachOther", {"f:o", "r:one", "f:ne two", "r: two"}, false},
    {"DifferenceInBytesThatWaited", {"r:one tw", "f:one two", "r:O"}, true},
    {"DifferenceFoundWhenTheFileCatchesUp", {"f:o", "r:one TWO", "f:ne two"}, true},
    {"ResultShorterThanTheFile", {"f:one two", "r:one tw"}, true},
    {"ResultLongerThanTheFile", {"f:one", "r:one two"}, true},
};

class ResultSinkInterleaving : public testing::TestWithParam<Interleaving> {};

TEST_P(ResultSinkInterleaving, TellsWhetherTheResultDiffersWhicheverSideComesFirst) {
  const Interleaving& c = GetParam();
  ResultSink sink(nullptr);
  for (const std::string& step : c.steps) {
    std::string bytes = step.substr(2);
    if (step.starts_with("f:")) {
      sink.Read(bytes);
    } else {
      sink.Take(bytes, bytes.size(), 1);
    }
  }
  EXPECT_EQ(sink.Changed(), c.changed);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResultSinkInterleaving, testing::ValuesIn(kInterleavings),
                         [](const testing::TestParamInfo<Interleaving>& info) {
                           return info.param.name;
                         });

// Where one side runs further ahead than the sink keeps, the result is taken to differ:
// written again rather than held in memory to the end.
TEST(ResultSink, ASideTooFarAheadIsTakenToDiffer) {
  ResultSink sink(nullptr, 4);
  std::string result = "one";
  sink.Read("one two");
  sink.Take(result, result.size(), 1);
  result = " two";
  sink.Take(result, result.size(), 1);
  EXPECT_TRUE(sink.Changed());
}

// A pass whose result ends as the file's own bytes, though rows replaced something, begins
// no save: nothing is made beside the file.
TEST(ResultSink, AResultThatEndsAsTheFileBeginsNoSave) {
  SinkOverFile over("one two", false);
  over.sink().Result() = "one two";
  over.sink().Grown(PassSoFar{.replaced = 2, .text_done = 7, .ended = true});
  EXPECT_FALSE(over.sink().Changed());
  EXPECT_FALSE(over.sink().SaveBegun()) << "a save was begun";
  EXPECT_EQ(over.sink().Result(), "");
}

// The unchanged bytes are read again from the file once the first replacement comes; a
// file that got shorter meanwhile is a read failure, not a failed save.
TEST(ResultSink, AFileThatGotShorterIsAReadFailure) {
  SinkOverFile over("one two three", false);
  over.Feed({{"one two ", 0}});
  ASSERT_EQ(::truncate(over.path().c_str(), 3), 0);

  std::string result = "THREE";
  try {
    over.sink().Take(result, result.size(), 1);
    ADD_FAILURE() << "no failure";
  } catch (const FileError& error) {
    EXPECT_EQ(error.step(), FileStep::Read);
    EXPECT_EQ(error.path(), over.path());
  }
  EXPECT_FALSE(over.sink().TakeSave().has_value()) << "a save was handed on";
  EXPECT_EQ(ReadFileBytes(over.path()), "one");
  EXPECT_EQ(NamesIn(over.folder().path()), std::vector<std::string>{"file.txt"});
}

}  // namespace
}  // namespace mutatesto::batch::test
