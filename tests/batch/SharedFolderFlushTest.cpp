// SPDX-License-Identifier: GPL-3.0-or-later
// Files saved in one folder while its flush is slow: they share the folder's flushes, and
// each is told saved only once a flush of its folder that began after its rename has ended.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <string>

#include "BatchProgram.h"
#include "BatchRun.h"
#include "FailureInjector.h"
#include "TableFile.h"

namespace mutatesto::batch::test {
namespace {

constexpr int kFiles = 40;

// Each line written to the stream is told to the watch as it is written.
ssize_t TellWatch(void*, const char* bytes, std::size_t count) {
  std::string text(bytes, count);
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    FolderFlushesWatched::Told(text.substr(start, end - start));
    start = end + 1;
  }
  return static_cast<ssize_t>(count);
}

TEST(SharedFolderFlush, EachFileIsToldOnlyAfterAFlushThatBeganAfterItsRename) {
  const std::optional<CharacterSet> charset = CharacterSet::FromLocale("C.UTF-8");
  ASSERT_TRUE(charset.has_value());
  const ScratchFolder folder;
  NamePool names;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    folder.WriteFile(name, "a");
    names.Add(folder.path() + "/" + name);
  }
  const RunList files = RunList::Named(std::move(names));
  const BatchSettings settings;
  const CompiledTable table({{"a", "b"}}, PassDirection::Forward, Case::Exact, *charset);
  RunOutput output;
  output.reports = ::fopencookie(nullptr, "w", {nullptr, TellWatch, nullptr, nullptr});
  output.errors = std::tmpfile();
  ASSERT_TRUE(output.reports != nullptr && output.errors != nullptr);

  const FolderFlushesWatched watch(std::chrono::milliseconds(20));
  EXPECT_EQ(RunBatch(files, settings, table, output), 0);
  std::fclose(output.reports);
  std::fclose(output.errors);

  // Only one flush of the folder runs at a time.
  std::set<std::string> renamed;   // and not yet under a flush that began
  std::set<std::string> flushing;  // renamed before the flush now running began
  std::set<std::string> on_disk;
  int flushes = 0;
  int told = 0;
  for (const FolderFlushesWatched::Event& event : watch.Events()) {
    switch (event.kind) {
      case FolderFlushesWatched::Kind::Renamed:
        renamed.insert(event.text);
        break;
      case FolderFlushesWatched::Kind::FlushBegan:
        EXPECT_TRUE(flushing.empty()) << "two flushes of the folder at once";
        flushing.swap(renamed);
        ++flushes;
        break;
      case FolderFlushesWatched::Kind::FlushEnded:
        on_disk.merge(flushing);
        flushing.clear();
        break;
      case FolderFlushesWatched::Kind::Told: {
        if (event.text.rfind("total:", 0) == 0) break;
        const std::string name = event.text.substr(0, event.text.find(':'));
        const std::string base = name.substr(name.rfind('/') + 1);
        EXPECT_EQ(on_disk.count(base), 1u) << base << " told before its name was on the disk";
        ++told;
        break;
      }
    }
  }
  EXPECT_EQ(told, kFiles);
  // The saves did not each wait for a flush of their own.
  EXPECT_LT(flushes, kFiles);
}

}  // namespace
}  // namespace mutatesto::batch::test
