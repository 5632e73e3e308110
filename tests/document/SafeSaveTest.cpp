// SPDX-License-Identifier: GPL-3.0-or-later
// Saving over an existing file: a failure at any moment leaves its bytes, nothing is left
// behind, and the file stays the file it was (permissions, owner, links).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Exceptions.h"
#include "OtherProcess.h"
#include "SafeRewrite.h"
#include "TestFiles.h"
#include "TextFile.h"
#include "ThrownMessage.h"

namespace mutatesto {
namespace {

namespace fs = std::filesystem;

const std::string kFormerContent = "former content of the file\r\n";

struct stat StatusOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

// The ways a save reaches a file: the name the user gives and the names that must all show
// the same bytes afterwards.
struct FileReach {
  const char* name;
  // Makes the file with content in folder; returns the path to save to.
  std::function<std::string(const ScratchFolder&, const std::string& content)> make;
  std::vector<std::string> names;
};

const FileReach kReaches[] = {
    {"OrdinaryFile",
     [](const ScratchFolder& folder, const std::string& content) {
       return folder.WriteFile("file.txt", content);
     },
     {"file.txt"}},
    {"FileWithASecondName",
     [](const ScratchFolder& folder, const std::string& content) {
       const std::string path = folder.WriteFile("file.txt", content);
       fs::create_hard_link(path, folder.Path("second name.txt"));
       return path;
     },
     {"file.txt", "second name.txt"}},
    {"SymbolicLink",
     [](const ScratchFolder& folder, const std::string& content) {
       folder.WriteFile("file.txt", content);
       fs::create_symlink("file.txt", folder.Path("link.txt"));
       return folder.Path("link.txt");
     },
     {"file.txt", "link.txt"}},
};

class SafeSaveTest : public ::testing::Test {
 protected:
  ScratchFolder folder_;
};

TEST_F(SafeSaveTest, WriteStoppedByTheFileSizeLimitLeavesTheFormerBytesAndNoStrayFile) {
  for (const FileReach& reach : kReaches) {
    SCOPED_TRACE(reach.name);
    const ScratchFolder folder;
    const std::string path = reach.make(folder, kFormerContent);

    // The limit stops any write past a few bytes, however privileged the process.
    const std::string message = MessageFromChildProcess([&] {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{8, 8};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      SaveDocument("a new text, longer than the limit allows", path);
    });

    EXPECT_EQ(message, "Stream write error");
    for (const std::string& name : reach.names) {
      EXPECT_EQ(ReadFileBytes(folder.Path(name)), kFormerContent) << name;
    }
    EXPECT_EQ(NamesIn(folder.path()), reach.names);
  }
}

TEST_F(SafeSaveTest, FullDiskLeavesTheFormerBytesAndNoStrayFile) {
  const std::string former(20 * 1024, 'f');
  const std::string longer(70 * 1024, 'n');
  for (const FileReach& reach : kReaches) {
    SCOPED_TRACE(reach.name);
    const ScratchFolder folder;

    // 64 KiB hold the former content and the folder, but not the longer text beside it, nor
    // the longer text in its place.
    const std::optional<std::string> report =
        ReportOnASmallFileSystem(folder.path(), 64 * 1024, [&] {
          const std::string path = reach.make(folder, former);
          std::string outcome = ThrownMessage<EWriteError>([&] { SaveDocument(longer, path); });
          for (const std::string& name : reach.names) {
            outcome += ReadFileBytes(folder.Path(name)) == former ? "; kept " : "; changed ";
            outcome += name;
          }
          for (const std::string& name : NamesIn(folder.path())) outcome += "; found " + name;
          return outcome;
        });
    if (!report) GTEST_SKIP() << "cannot mount a small file system here";

    std::string expected = "Stream write error";
    for (const std::string& name : reach.names) expected += "; kept " + name;
    for (const std::string& name : reach.names) expected += "; found " + name;
    EXPECT_EQ(*report, expected);
  }
}

// Where the file system makes no unnamed file (NFS), the recovery copy of a write in place is
// filled under a staged name: one that does not fit goes, and the file is not touched.
TEST_F(SafeSaveTest, RecoveryCopyThatDoesNotFitWithoutUnnamedFilesLeavesNoStrayFile) {
  const std::string former(36 * 1024, 'f');
  const std::vector<std::string> names = {"file.txt", "second name.txt"};
  // 64 KiB hold the former content, its second name and the short new text beside it, but
  // not a copy of the former content.
  const std::optional<std::string> report =
      ReportOnASmallFileSystem(folder_.path(), 64 * 1024, [&] {
        RefuseUnnamedFilesForTesting(true);
        const std::string path = folder_.WriteFile("file.txt", former);
        fs::create_hard_link(path, folder_.Path("second name.txt"));
        std::string outcome = ThrownMessage<EWriteError>([&] { SaveDocument("new", path); });
        for (const std::string& name : names) {
          outcome += ReadFileBytes(folder_.Path(name)) == former ? "; kept " : "; changed ";
          outcome += name;
        }
        for (const std::string& name : NamesIn(folder_.path())) outcome += "; found " + name;
        return outcome;
      });
  if (!report) GTEST_SKIP() << "cannot mount a small file system here";

  EXPECT_EQ(*report,
            "Stream write error; kept file.txt; kept second name.txt; found file.txt; found "
            "second name.txt");
}

// Starts saving text over path in a child process and kills it after the delay.
void KillWhileSaving(std::string_view text, const std::string& path,
                     std::chrono::microseconds delay) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    const char byte = 'r';
    if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
    try {
      SaveDocument(text, path);
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  std::this_thread::sleep_for(delay);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
}

TEST_F(SafeSaveTest, ProcessKilledDuringALargeSaveLeavesTheOldOrTheNewTextNeverAMix) {
  const std::string text(std::size_t{64} << 20, 'n');
  const std::string path = folder_.WriteFile("large.txt", kFormerContent);
  const auto start = std::chrono::steady_clock::now();
  SaveDocument(text, path);
  const auto save_time = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);

  int kept_former = 0;
  for (const int tenths : {1, 3, 5, 7, 9}) {
    SCOPED_TRACE(tenths);
    folder_.WriteFile("large.txt", kFormerContent);

    KillWhileSaving(text, path, save_time * tenths / 10);

    const std::string content = ReadFileBytes(path);
    const bool former = content == kFormerContent;
    EXPECT_TRUE(former || content == text) << "a file of " << content.size() << " bytes";
    kept_former += former ? 1 : 0;
    EXPECT_EQ(NamesIn(folder_.path()), std::vector<std::string>{"large.txt"});
  }
  // At least one kill came before the save was complete.
  EXPECT_GT(kept_former, 0);
}

TEST_F(SafeSaveTest, EverySecondNameAndLinkShowsTheNewText) {
  for (const FileReach& reach : kReaches) {
    SCOPED_TRACE(reach.name);
    const ScratchFolder folder;
    const std::string path = reach.make(folder, kFormerContent);
    const ino_t file_before = StatusOf(folder.Path("file.txt")).st_ino;

    SaveDocument("new text", path);

    for (const std::string& name : reach.names) {
      EXPECT_EQ(ReadFileBytes(folder.Path(name)), "new text") << name;
    }
    EXPECT_EQ(NamesIn(folder.path()), reach.names);
    if (reach.names.size() > 1 && fs::is_symlink(folder.Path(reach.names[1]))) {
      EXPECT_EQ(fs::read_symlink(folder.Path(reach.names[1])), "file.txt");
    } else if (reach.names.size() > 1) {
      EXPECT_EQ(StatusOf(folder.Path("file.txt")).st_ino, file_before) << "still one file";
    }
  }
}

TEST_F(SafeSaveTest, LinkToAMissingFileCreatesThatFile) {
  fs::create_symlink("target.txt", folder_.Path("link.txt"));

  SaveDocument("new text", folder_.Path("link.txt"));

  EXPECT_TRUE(fs::is_symlink(folder_.Path("link.txt")));
  EXPECT_EQ(ReadFileBytes(folder_.Path("target.txt")), "new text");
}

TEST_F(SafeSaveTest, LoopOfLinksCannotBeCreated) {
  fs::create_symlink("b.txt", folder_.Path("a.txt"));
  fs::create_symlink("a.txt", folder_.Path("b.txt"));
  const std::string path = folder_.Path("a.txt");

  EXPECT_EQ(ThrownMessage<EFCreateError>([&] { SaveDocument("text", path); }),
            "Cannot create file " + path);
  EXPECT_EQ(NamesIn(folder_.path()), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(SafeSaveTest, FileKeepsItsPermissionBitsOwnerAndGroup) {
  const std::string path = folder_.WriteFile("file.txt", kFormerContent);
  ::chmod(path.c_str(), 0640);
  // Only root can give a file away; others keep their own.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  }
  const struct stat before = StatusOf(path);

  SaveDocument("new text", path);

  const struct stat after = StatusOf(path);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(ReadFileBytes(path), "new text");
}

TEST_F(SafeSaveTest, WritableFileInAReadOnlyFolderIsWrittenInPlace) {
  if (!CanBecomeNobody()) GTEST_SKIP() << "cannot run as an unprivileged user here";
  fs::permissions(folder_.path(), fs::perms::all);
  const std::string folder = folder_.Path("read-only");
  fs::create_directory(folder);
  const std::string path = folder + "/file.txt";
  folder_.WriteFile("read-only/file.txt", kFormerContent);
  fs::permissions(path, fs::perms::all);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                              fs::perms::others_exec);

  const std::string message = MessageFromChildProcess([&] {
    DropRootPrivileges();
    SaveDocument("new text, longer than before", path);
  });

  EXPECT_EQ(message, "");
  EXPECT_EQ(ReadFileBytes(path), "new text, longer than before");
  EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"file.txt"});
}

}  // namespace
}  // namespace mutatesto
