// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/file.h>

#include <string>

#include "Exceptions.h"
#include "FileAt.h"
#include "OtherProcess.h"
#include "SafeRewrite.h"
#include "SourceFile.h"
#include "TestFiles.h"
#include "TextFile.h"
#include "ThrownMessage.h"

namespace mutatesto {
namespace {

class FileLockTest : public ::testing::Test {
 protected:
  const std::string content_ = "content of the file\r\n";
  ScratchFolder folder_;
  const std::string path_ = folder_.WriteFile("shared.txt", content_);
};

// Another copy's lock tells which lock a load and a save take: a load fails beside a writer
// but not beside a reader, so its lock is shared; a save fails beside either.
TEST_F(FileLockTest, FileBeingWrittenByAnotherCopyCanNeitherBeLoadedNorSaved) {
  {
    const LockInOtherProcess writer(path_, LOCK_EX);
    ASSERT_TRUE(writer.holds());

    EXPECT_EQ(ThrownMessage<EFOpenError>([&] { (void)ReadDocument(path_, Utf8Text()); }),
              "Cannot open file " + path_);
    EXPECT_EQ(ThrownMessage<EFCreateError>([&] { SaveDocument("unsaved edits", path_); }),
              "Cannot create file " + path_);

    EXPECT_EQ(ReadFileBytes(path_), content_);
  }
  SaveDocument("unsaved edits", path_);
  EXPECT_EQ(ReadFileBytes(path_), "unsaved edits");
}

TEST_F(FileLockTest, FileBeingReadByAnotherCopyCanBeLoadedButNotSaved) {
  {
    const LockInOtherProcess reader(path_, LOCK_SH);
    ASSERT_TRUE(reader.holds());

    EXPECT_EQ(ReadDocument(path_, Utf8Text()), content_);

    EXPECT_EQ(ThrownMessage<EFCreateError>([&] { SaveDocument("edited", path_); }),
              "Cannot create file " + path_);
    EXPECT_EQ(ReadFileBytes(path_), content_);
  }
  SaveDocument("edited", path_);
  EXPECT_EQ(ReadFileBytes(path_), "edited");
}

// The lock lasts from the open to the close: a load reads through a SourceFile with a shared
// lock, a save writes through a SafeRewrite; each is probed between its first step and
// the rest, and the file is free again once the load or the save is over.
TEST_F(FileLockTest, WhileLoadingOthersMayReadTheFileButNotWriteIt) {
  bool others_may_read = false;
  bool others_may_write = true;
  {
    SourceFile file = SourceFile::Open(FileAt::FromPath(path_), SourceFile::Lock::Shared);
    others_may_read = OtherProcessCanLock(path_, LOCK_SH);
    others_may_write = OtherProcessCanLock(path_, LOCK_EX);
    EXPECT_EQ(file.ReadRest(), content_);
  }
  const int descriptors = OpenDescriptorCount();

  EXPECT_EQ(ReadDocument(path_, Utf8Text()), content_);

  EXPECT_TRUE(others_may_read);
  EXPECT_FALSE(others_may_write);
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  EXPECT_TRUE(OtherProcessCanLock(path_, LOCK_EX));
}

TEST_F(FileLockTest, WhileSavingNoOtherCopyMayOpenTheFile) {
  bool others_may_read = true;
  {
    SafeRewrite save = SafeRewrite::Begin(FileAt::FromPath(path_));
    others_may_read = OtherProcessCanLock(path_, LOCK_SH);
    save.Append("new text");
    save.Commit();
  }

  SaveDocument("new text", path_);

  EXPECT_FALSE(others_may_read);
  EXPECT_EQ(ReadFileBytes(path_), "new text");
  EXPECT_TRUE(OtherProcessCanLock(path_, LOCK_EX));
}

}  // namespace
}  // namespace mutatesto
