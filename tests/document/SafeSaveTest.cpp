// SPDX-License-Identifier: GPL-3.0-or-later
// The window's save killed at any moment of a large save leaves the old or the new bytes,
// never a mix, and nothing behind; a save through a link reaches the file the link names.
// Every other fault, way and identity is a row of the save fault table (SaveFaultTest).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Exceptions.h"
#include "TestFiles.h"
#include "TextFile.h"
#include "ThrownMessage.h"

namespace mutatesto {
namespace {

namespace fs = std::filesystem;

const std::string kFormerContent = "former content of the file\r\n";

class SafeSaveTest : public ::testing::Test {
 protected:
  ScratchFolder folder_;
};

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

}  // namespace
}  // namespace mutatesto
