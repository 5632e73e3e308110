// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/file.h>

#include <functional>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "FakeMemo.h"
#include "OtherProcess.h"
#include "TestFiles.h"
#include "TextFile.h"
#include "ThrownMessage.h"

namespace mutatesto {
namespace {

using Calls = std::vector<std::string>;

class FileLockTest : public ::testing::Test {
 protected:
  const std::string content_ = "content of the file\r\n";
  ScratchFolder folder_;
  const std::string path_ = folder_.WriteFile("shared.txt", content_);
};

TEST_F(FileLockTest, FileBeingWrittenByAnotherCopyCanNeitherBeLoadedNorSaved) {
  FakeMemo memo("unsaved edits");
  {
    const LockInOtherProcess writer(path_, LOCK_EX);
    ASSERT_TRUE(writer.holds());

    EXPECT_EQ(ThrownMessage<EFOpenError>([&] { OpenIntoMemo(memo, path_, Utf8Text()); }),
              "Cannot open file " + path_);
    EXPECT_EQ(ThrownMessage<EFCreateError>([&] { SaveDocument(memo.Text(), path_); }),
              "Cannot create file " + path_);

    EXPECT_EQ(memo.Text(), "unsaved edits");
    EXPECT_EQ(memo.calls, Calls{});
    EXPECT_EQ(ReadFileBytes(path_), content_);
  }
  SaveDocument(memo.Text(), path_);
  EXPECT_EQ(ReadFileBytes(path_), "unsaved edits");
}

TEST_F(FileLockTest, FileBeingReadByAnotherCopyCanBeLoadedButNotSaved) {
  FakeMemo memo;
  {
    const LockInOtherProcess reader(path_, LOCK_SH);
    ASSERT_TRUE(reader.holds());

    OpenIntoMemo(memo, path_, Utf8Text());
    EXPECT_EQ(memo.Text(), content_);

    const FakeMemo edited("edited");
    EXPECT_EQ(ThrownMessage<EFCreateError>([&] { SaveDocument(edited.Text(), path_); }),
              "Cannot create file " + path_);
    EXPECT_EQ(ReadFileBytes(path_), content_);
  }
  SaveDocument("edited", path_);
  EXPECT_EQ(ReadFileBytes(path_), "edited");
}

TEST_F(FileLockTest, WhileLoadingOthersMayReadTheFileButNotWriteIt) {
  bool others_may_read = false;
  bool others_may_write = true;
  const auto while_reading = [&](const std::function<void()>& piece) {
    others_may_read = OtherProcessCanLock(path_, LOCK_SH);
    others_may_write = OtherProcessCanLock(path_, LOCK_EX);
    piece();
  };

  EXPECT_EQ(ReadDocument(path_, Utf8Text(), while_reading), content_);

  EXPECT_TRUE(others_may_read);
  EXPECT_FALSE(others_may_write);
  EXPECT_TRUE(OtherProcessCanLock(path_, LOCK_EX));
}

TEST_F(FileLockTest, WhileSavingNoOtherCopyMayOpenTheFile) {
  bool others_may_read = true;
  const auto while_writing = [&](const std::function<void()>& piece) {
    others_may_read = OtherProcessCanLock(path_, LOCK_SH);
    piece();
  };

  SaveDocument("new text", path_, while_writing);

  EXPECT_FALSE(others_may_read);
  EXPECT_TRUE(OtherProcessCanLock(path_, LOCK_EX));
}

}  // namespace
}  // namespace mutatesto
