// SPDX-License-Identifier: GPL-3.0-or-later
// A file that a save killed in the middle of a write in place left part new and part old,
// its old bytes in a recovery copy: every name of it is refused by the reader and by every
// save while the copy is there, where the file system takes the file's mark; the mark goes
// once the copy is gone, and never moves to another file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "FileAt.h"
#include "FileError.h"
#include "FileIdentity.h"
#include "InterruptedSave.h"
#include "OtherProcess.h"
#include "SafeRewrite.h"
#include "SaveNames.h"
#include "SourceFile.h"
#include "TestFiles.h"
#include "TextFile.h"
#include "ThrownMessage.h"

namespace mutatesto {
namespace {

namespace fs = std::filesystem;
using test::FileSystem;
using test::WriteFileBytes;

constexpr std::size_t kFileSystemSize = std::size_t{16} << 20;
constexpr char kOld[] = "the old bytes, whole\n";
constexpr char kHalf[] = "the new bytes, half written";
constexpr char kCopy[] = ".file.txt.mutatesto-recovery";

// docs/file.txt, with a second name beside it and a third in another folder, as a save of
// docs/file.txt killed in the middle of its write in place leaves it: part new, its old
// bytes in docs/.file.txt.mutatesto-recovery, and, where the file system takes it, its
// mark. Returns whether the file was marked.
bool LeaveAHalfWrittenFile(const std::string& root) {
  fs::create_directory(root + "/docs");
  fs::create_directory(root + "/elsewhere");
  WriteFileBytes(root + "/docs/file.txt", kHalf);
  fs::create_hard_link(root + "/docs/file.txt", root + "/docs/second.txt");
  fs::create_hard_link(root + "/docs/file.txt", root + "/elsewhere/third.txt");
  WriteFileBytes(root + "/docs/" + kCopy, kOld);
  const FileAt file = FileAt::FromPath(root + "/docs/file.txt");
  const Descriptor written = file.Open(O_WRONLY);
  return MarkInterruptedSave(written.get(), file, kCopy);
}

bool Marked(const std::string& path) {
  return ::getxattr(path.c_str(), kRecoveryMark, nullptr, 0) >= 0 || errno != ENODATA;
}

// What each way of reaching the file gives for `path`: the reader (shared, as -n and --diff
// read), a save begun over its name (the window's), the window's load and save with their
// fixed texts. "refused: COPY" names the copy a refusal names; "ok" a way that went on.
std::string WhatEachWayGives(const std::string& path) {
  std::ostringstream told;
  const auto refusal = [&](const std::function<void()>& action) {
    try {
      action();
      told << " ok;";
    } catch (const FileError& error) {
      told << (error.step() == FileStep::Recovery && error.code().value() == EEXIST
                   ? " refused: " + error.recovery_copy() + ";"
                   : " " + std::string(error.what()) + ";");
    }
  };
  refusal([&] { (void)SourceFile::Open(FileAt::FromPath(path), SourceFile::Lock::Shared); });
  refusal([&] { (void)SafeRewrite::Begin(FileAt::FromPath(path)); });
  told << " " << ThrownMessage<EFOpenError>([&] { (void)ReadDocument(path, Utf8Text()); }) << ";";
  told << " " << ThrownMessage<EFCreateError>([&] { SaveDocument("text", path); });
  return told.str();
}

std::string Refused(const std::string& path, const std::string& copy) {
  return " refused: " + copy + "; refused: " + copy + "; Cannot open file " + path +
         "; Cannot create file " + path;
}

// What the file system holds before a check.
enum class Start { Empty, HalfWrittenFile };

// Runs `check` on a file system of `kind` mounted on a fresh folder, given that folder, with
// the half-written file of LeaveAHalfWrittenFile there first where `start` says so (marked
// where the file system takes user.* attributes), and expects it to find nothing wrong.
// Skips the test where no such file system can be mounted.
void CheckOnAFileSystem(FileSystem kind, Start start,
                        const std::function<std::string(const std::string&)>& check) {
  const ScratchFolder folder;
  const std::string root = folder.path();
  const bool takes_marks = kind == FileSystem::UserAttributes;
  const std::optional<std::string> report = ReportOnASmallFileSystem(
      root, kFileSystemSize,
      [&] {
        if (start == Start::HalfWrittenFile && LeaveAHalfWrittenFile(root) != takes_marks) {
          return std::string(takes_marks ? "<not marked>" : "<marked>");
        }
        return check(root);
      },
      kind);
  if (!report) GTEST_SKIP() << "cannot mount a file system here";
  EXPECT_EQ(*report, "");
}

TEST(InterruptedSave, EveryNameOfAMarkedFileIsRefusedNamingTheCopy) {
  CheckOnAFileSystem(
      FileSystem::UserAttributes, Start::HalfWrittenFile, [](const std::string& root) {
        const std::string copy = root + "/docs/" + kCopy;
        std::string wrong;
        for (const char* name : {"docs/file.txt", "docs/second.txt", "elsewhere/third.txt"}) {
          const std::string path = root + "/" + name;
          const std::string told = WhatEachWayGives(path);
          if (told != Refused(path, copy)) wrong += std::string(name) + ":" + told + "\n";
          if (ReadFileBytes(path) != kHalf) wrong += std::string(name) + " was written\n";
        }
        if (ReadFileBytes(copy) != kOld) wrong += "the copy was written\n";
        return wrong;
      });
}

// The copy put back and removed as the man pages say: every name reads again, and the
// next save, by any name, removes the mark.
TEST(InterruptedSave, AMarkWhoseCopyIsGoneIsLeftByAReadAndRemovedByASave) {
  CheckOnAFileSystem(
      FileSystem::UserAttributes, Start::HalfWrittenFile, [](const std::string& root) {
        WriteFileBytes(root + "/docs/file.txt", kOld);
        fs::remove(root + "/docs/" + kCopy);
        std::string wrong;
        const std::string third = root + "/elsewhere/third.txt";
        for (const char* name : {"docs/file.txt", "docs/second.txt", "elsewhere/third.txt"}) {
          const std::string path = root + "/" + name;
          const std::string read =
              ThrownMessage<EFOpenError>([&] { (void)ReadDocument(path, Utf8Text()); });
          if (read != "<nothing thrown>") wrong += std::string(name) + ": " + read + "\n";
        }
        if (!Marked(third)) wrong += "a read removed the mark\n";
        SaveDocument("new", third);
        if (Marked(third)) wrong += "the save left the mark\n";
        if (ReadFileBytes(root + "/docs/file.txt") != "new") wrong += "not saved\n";
        if (NamesIn(root + "/docs") != std::vector<std::string>{"file.txt", "second.txt"}) {
          wrong += "a stray file is left\n";
        }
        return wrong;
      });
}

// The folder of the copy moved away: where the copy is cannot be told, so a name in another
// folder stays refused, naming where the copy was.
TEST(InterruptedSave, AMarkWhoseCopysFolderMovedKeepsTheFileRefused) {
  CheckOnAFileSystem(FileSystem::UserAttributes, Start::HalfWrittenFile,
                     [](const std::string& root) {
                       fs::rename(root + "/docs", root + "/moved");
                       fs::create_directory(root + "/docs");
                       const std::string third = root + "/elsewhere/third.txt";
                       const std::string told = WhatEachWayGives(third);
                       return told == Refused(third, root + "/docs/" + kCopy) ? "" : told;
                     });
}

// A mark that does not say where its copy is (set by hand, or cut) keeps every name
// refused, by the reader and by a save, and says how to take it away once the copy is
// dealt with.
TEST(InterruptedSave, AMarkThatNamesNoCopySaysHowToRemoveIt) {
  CheckOnAFileSystem(FileSystem::UserAttributes, Start::Empty, [](const std::string& root) {
    const std::string path = root + "/file.txt";
    WriteFileBytes(path, kOld);
    if (::setxattr(path.c_str(), kRecoveryMark, "?", 1, 0) != 0) return std::string("<no mark>");
    const std::string expected =
        "marked by an interrupted save (user.mutatesto.recovery), but the mark does not say "
        "where its recovery copy is; once the file's bytes are right, remove the mark with "
        "setfattr -x user.mutatesto.recovery FILE";
    std::string wrong;
    const auto refused = [&](const char* what, const std::function<void()>& action) {
      try {
        action();
        wrong += std::string(what) + ": not refused\n";
      } catch (const FileError& error) {
        if (error.step() != FileStep::Recovery || error.Reason() != expected) {
          wrong += std::string(what) + ": " + error.what() + "\n";
        }
      }
    };
    refused("read",
            [&] { (void)SourceFile::Open(FileAt::FromPath(path), SourceFile::Lock::Shared); });
    refused("save", [&] { (void)SafeRewrite::Begin(FileAt::FromPath(path)); });
    if (ReadFileBytes(path) != kOld) wrong += "written\n";
    return wrong;
  });
}

// Where the file system takes no mark, the name beside the copy is still refused; the other
// names are not (the man pages say so).
TEST(InterruptedSave, WithoutAMarkOnlyTheNameBesideTheCopyIsRefused) {
  CheckOnAFileSystem(FileSystem::NoUserAttributes, Start::HalfWrittenFile,
                     [](const std::string& root) {
                       const std::string file = root + "/docs/file.txt";
                       const std::string second = root + "/docs/second.txt";
                       std::string wrong;
                       if (const std::string told = WhatEachWayGives(file);
                           told != Refused(file, root + "/docs/" + kCopy)) {
                         wrong += "file.txt:" + told + "\n";
                       }
                       try {
                         (void)SourceFile::Open(FileAt::FromPath(second), SourceFile::Lock::Shared);
                       } catch (const FileError& error) {
                         wrong += std::string("second.txt: ") + error.what() + "\n";
                       }
                       return wrong;
                     });
}

// A file renamed into place takes the user.* attributes of the file it replaces, never
// the mark.
TEST(InterruptedSave, TheIdentityOfAMarkedFileGivesANewFileNoMark) {
  CheckOnAFileSystem(
      FileSystem::UserAttributes, Start::HalfWrittenFile, [](const std::string& root) {
        const std::string path = root + "/docs/file.txt";
        if (::setxattr(path.c_str(), "user.note", "kept", 4, 0) != 0)
          return std::string("<no note>");
        const Descriptor original(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        const Descriptor copy(::open((root + "/docs").c_str(), O_TMPFILE | O_RDWR, 0600));
        struct stat status {};
        if (::fstat(original.get(), &status) != 0) return std::string("<no status>");
        std::string wrong;
        if (!TakeIdentity(copy.get(), original.get(), status)) wrong += "no identity taken\n";
        char note[8] = {};
        if (::fgetxattr(copy.get(), "user.note", note, sizeof note) != 4) wrong += "no note\n";
        if (::fgetxattr(copy.get(), kRecoveryMark, nullptr, 0) >= 0) wrong += "the mark moved\n";
        return wrong;
      });
}

// A write in place that ends well leaves neither its mark nor its copy.
TEST(InterruptedSave, AWholeWriteInPlaceLeavesNoMarkAndNoCopy) {
  CheckOnAFileSystem(FileSystem::UserAttributes, Start::Empty, [](const std::string& root) {
    const std::string path = root + "/file.txt";
    WriteFileBytes(path, kOld);
    fs::create_hard_link(path, root + "/second.txt");
    SaveDocument("new", root + "/second.txt");
    std::string wrong;
    if (Marked(path)) wrong += "marked\n";
    if (ReadFileBytes(path) != "new") wrong += "not written\n";
    if (NamesIn(root) != std::vector<std::string>{"file.txt", "second.txt"}) {
      wrong += "a stray file is left\n";
    }
    return wrong;
  });
}

}  // namespace
}  // namespace mutatesto
