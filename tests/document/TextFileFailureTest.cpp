// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "Exceptions.h"
#include "OtherProcess.h"
#include "TestFiles.h"
#include "TextFile.h"
#include "ThrownMessage.h"

namespace mutatesto {
namespace {

// Drives ReadDocument and SaveDocument into failure on real paths and devices, and checks the
// exact kind and message of the exception. The small path helpers build the obstacles inside
// folder_, and the tables of cases call them one at a time. Most tests also count the open
// descriptors before and after the failing call, so a file left open on an error path shows up as
// a difference. Tests that need a memory limit or another user run the call in a child process and
// compare the message it sends back, which leaves the test process itself unchanged.
class TextFileFailureTest : public ::testing::Test {
 protected:
  // Paths that neither load nor save can use, whoever runs the test.
  [[nodiscard]] std::string MissingFile() const { return folder_.Path("missing.txt"); }
  // The folder "missing" is never made here, so a save that created folders on its way would be
  // noticed.
  [[nodiscard]] std::string FileInMissingFolder() const { return folder_.Path("missing/file.txt"); }
  // Making the folder again is no error, so a test can ask for the path more than once.
  [[nodiscard]] std::string Folder() const {
    std::filesystem::create_directory(folder_.Path("folder"));
    return folder_.Path("folder");
  }
  // Uses a regular file where the path needs a folder, which the system refuses with an error
  // other than "not found".
  [[nodiscard]] std::string PathThroughAFile() const {
    return folder_.WriteFile("plain.txt", "content") + "/file.txt";
  }
  // A plain blocking open of a pipe waits for the other end. With nobody there, a load or save
  // that opened it that way would hang the test instead of failing.
  [[nodiscard]] std::string PipeWithoutWriterOrReader() const {
    const std::string path = folder_.Path("pipe");
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
  }

  // GoogleTest builds a new fixture for each test, so every test starts with an empty folder.
  ScratchFolder folder_;
};

// One row of a table of cases. The path comes from a function because making it may create a
// folder, a file or a pipe, which should happen only when its row is reached.
struct FailureCase {
  const char* name;
  std::function<std::string()> make_path;
};

TEST_F(TextFileFailureTest, LoadOfWhatIsNoReadableFileFailsAndLeavesNothingOpen) {
  const FailureCase cases[] = {
      {"MissingFile", [&] { return MissingFile(); }},
      {"PathInMissingFolder", [&] { return FileInMissingFolder(); }},
      {"Folder", [&] { return Folder(); }},
      {"PathThroughAFile", [&] { return PathThroughAFile(); }},
      {"NamedPipeWithoutWriter", [&] { return PipeWithoutWriterOrReader(); }},
      {"EndlessCharacterDevice", [] { return std::string("/dev/zero"); }},
      {"EmptyPath", [] { return std::string(); }},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.make_path();
    // Counted after make_path, so that nothing the preparation does can enter the comparison.
    const int descriptors = OpenDescriptorCount();

    // The message ends in the path exactly as given; for the empty path it is just "Cannot open
    // file " with its final space.
    EXPECT_EQ(ThrownMessage<EFOpenError>([&] { (void)ReadDocument(path, Utf8Text()); }),
              "Cannot open file " + path);

    EXPECT_EQ(OpenDescriptorCount(), descriptors);
  }
}

TEST_F(TextFileFailureTest, FileThatEndsBeforeItsLengthIsNotTakenForAShorterText) {
  // Files in sysfs report a length of one page and hold far less.
  const std::string path = "/sys/devices/system/cpu/online";
  std::error_code error;
  const std::uintmax_t length = std::filesystem::file_size(path, error);
  // The error is tested first: ReadFileBytes would fail the test on a missing file, where a skip
  // is wanted. A length of 4096 with 4 bytes of content goes on to the check; equal lengths skip.
  if (error || length <= ReadFileBytes(path).size()) {
    GTEST_SKIP() << path << " is missing or as long as its length says";
  }

  EXPECT_EQ(ThrownMessage<EFOpenError>([&] { (void)ReadDocument(path, Utf8Text()); }),
            "Cannot open file " + path);
}

TEST_F(TextFileFailureTest, SaveWhereNoFileCanBeCreatedFailsAndChangesNothing) {
  const FailureCase cases[] = {
      {"MissingFolder", [&] { return FileInMissingFolder(); }},
      {"FolderInPlaceOfTheFile", [&] { return Folder(); }},
      {"PathThroughAFile", [&] { return PathThroughAFile(); }},
      {"NamedPipeWithoutReader", [&] { return PipeWithoutWriterOrReader(); }},
      {"EmptyPath", [] { return std::string(); }},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.make_path();
    const int descriptors = OpenDescriptorCount();

    EXPECT_EQ(ThrownMessage<EFCreateError>([&] { SaveDocument("text", path); }),
              "Cannot create file " + path);

    EXPECT_EQ(OpenDescriptorCount(), descriptors);
  }
  // These checks run after all the cases: no missing folder was made, the folder in the file's
  // place is still an empty folder, and the file in the middle of a path kept its bytes.
  EXPECT_FALSE(std::filesystem::exists(folder_.Path("missing")));
  EXPECT_TRUE(std::filesystem::is_directory(folder_.Path("folder")));
  EXPECT_TRUE(std::filesystem::is_empty(folder_.Path("folder")));
  EXPECT_EQ(ReadFileBytes(folder_.Path("plain.txt")), "content");
}

// /dev/full can be opened for writing, but each write to it fails for lack of space. The failure
// therefore comes after the open and must be a write error, not a create error.
TEST_F(TextFileFailureTest, SaveToAFullDiskIsAWriteError) {
  const int descriptors = OpenDescriptorCount();

  EXPECT_EQ(
      ThrownMessage<EWriteError>([&] { SaveDocument("text that does not fit", "/dev/full"); }),
      "Stream write error");

  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

// Since any write to the device would fail, finishing without an exception shows that no failed
// write was met for an empty text.
TEST_F(TextFileFailureTest, EmptyTextIsNotWrittenSoEvenAFullDiskTakesIt) {
  EXPECT_NO_THROW(SaveDocument("", "/dev/full"));
}

TEST_F(TextFileFailureTest, FileOfTwoGibibytesIsRefusedAsTooLongForTheMemo) {
  const std::string path = folder_.Path("huge.txt");
  // One byte above the limit, the smallest length that must be refused; the next test takes the
  // limit itself.
  const std::int64_t length = kMaxDocumentFileLength + 1;
  std::filesystem::resize_file(folder_.WriteFile("huge.txt", ""), length);  // sparse
  const int descriptors = OpenDescriptorCount();

  // The file opens well, so the refusal is of another kind than the open errors above and its
  // message names no path.
  EXPECT_EQ(ThrownMessage<EInvalidOperation>([&] { (void)ReadDocument(path, Utf8Text()); }),
            "Text exceeds memo capacity");

  EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(length));
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

// Not in the AddressSanitizer build, whose operator new ends the process instead of
// throwing std::bad_alloc; the ordinary build runs it.
#if !MUTATESTO_ADDRESS_SANITIZER
TEST_F(TextFileFailureTest, LongestFileThatFitsTheLengthButNotTheMemoryIsOutOfMemory) {
  const std::string path = folder_.Path("huge.txt");
  // Exactly the greatest length allowed, so the length check lets it pass and the failure has to
  // come from memory.
  std::filesystem::resize_file(folder_.WriteFile("huge.txt", ""), kMaxDocumentFileLength);

  // A child with one GiB of address space cannot hold the two GiB of content.
  const std::string message = MessageFromChildProcess([&] {
    // Soft and hard limit are both 1073741824 bytes. The limit is set inside the child because it
    // holds for a whole process and would otherwise starve the tests that follow.
    const rlimit limit{std::uintmax_t{1} << 30, std::uintmax_t{1} << 30};
    ::setrlimit(RLIMIT_AS, &limit);
    (void)ReadDocument(path, Utf8Text());
  });

  EXPECT_EQ(message, "Out of memory");
}
#endif

// Root passes over file permissions, so each load and save runs in a child that has given up root.
// Where that cannot be done the test skips, since its refusals would not happen.
TEST_F(TextFileFailureTest, FilePermissionsHoldEvenForRoot) {
  if (!CanBecomeNobody()) {
    GTEST_SKIP() << "cannot run as an unprivileged user here";
  }
  // The other user must be able to pass through the scratch folder, or every case would fail on
  // the folder and not on the file's own rights.
  std::filesystem::permissions(folder_.path(), std::filesystem::perms::all);
  struct Case {
    const char* name;
    std::filesystem::perms file_rights;
    bool save;
    std::string message_start;
  };
  using std::filesystem::perms;
  // Read rights go to the owner and to others alike, so a case means the same whether the child is
  // the file's owner or another user.
  const Case cases[] = {
      {"ReadableFileLoads", perms::owner_read | perms::others_read, false, ""},
      {"FileWithoutReadRightCannotBeOpened", perms::owner_write, false, "Cannot open file "},
      {"WritableFileSaves", perms::all, true, ""},
      {"ReadOnlyFileCannotBeCreated", perms::owner_read | perms::others_read, true,
       "Cannot create file "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_.WriteFile(std::string(c.name) + ".txt", "content");
    std::filesystem::permissions(path, c.file_rights);

    const std::string message = MessageFromChildProcess([&] {
      DropRootPrivileges();
      if (c.save) {
        SaveDocument("new text", path);
      } else {
        (void)ReadDocument(path, Utf8Text());
      }
    });

    // An empty start means success: the child has no exception to report and its message is empty.
    // Otherwise the full path must follow the start.
    EXPECT_EQ(message, c.message_start.empty() ? "" : c.message_start + path);
    // A refused save must not have emptied the file before it failed.
    if (c.save && !c.message_start.empty()) {
      EXPECT_EQ(ReadFileBytes(path), "content");
    }
  }

  const std::string read_only_folder = folder_.Path("read-only");
  std::filesystem::create_directory(read_only_folder);
  // Read and execute without write: names in the folder can be looked up, but no new one can be
  // added, so creating the file is what fails.
  std::filesystem::permissions(read_only_folder, perms::owner_read | perms::owner_exec |
                                                     perms::others_read | perms::others_exec);
  const std::string new_file = read_only_folder + "/new.txt";
  EXPECT_EQ(MessageFromChildProcess([&] {
              DropRootPrivileges();
              SaveDocument("text", new_file);
            }),
            "Cannot create file " + new_file);
  EXPECT_FALSE(std::filesystem::exists(new_file));
}

}  // namespace
}  // namespace mutatesto
