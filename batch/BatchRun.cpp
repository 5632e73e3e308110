// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <semaphore>
#include <thread>
#include <utility>

#include "OrderedRun.h"
#include "PosixFile.h"
#include "ProgressLine.h"
#include "Report.h"

namespace mutatesto::batch {
namespace {

// Enough files waiting on the disk at once for their flushes to share its commits.
constexpr unsigned kFlushingThreads = 16;
// The files done or being done but not yet told, at the most: their outcomes are held
// meanwhile.
constexpr std::size_t kMostUntold = 256;

// A file of the run by its device and inode, 16 bytes, for finding the files named twice.
struct Identity {
  ino_t inode;
  std::uint32_t device;  // an index into the devices met
  std::uint32_t file;
  auto operator<=>(const Identity&) const = default;
};
static_assert(sizeof(Identity) == 16);

// For each file, whether an earlier name of the run leads to the same file (device and
// inode), so that it is done once. Each file is found as its run finds it (RunList::Status);
// standard input, names that lead nowhere and folders that could not be walked are never
// the same as another.
std::vector<bool> NamedBefore(const RunList& files) {
  std::vector<dev_t> devices;
  std::vector<Identity> identities;
  identities.reserve(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const FileToRun file = files.At(i);
    if (file.name == kStandardStreams || !file.walk_error.empty()) continue;
    struct stat status {};
    if (!files.Status(i, status)) continue;
    auto device = std::find(devices.begin(), devices.end(), status.st_dev);
    if (device == devices.end()) device = devices.insert(devices.end(), status.st_dev);
    identities.push_back({status.st_ino, static_cast<std::uint32_t>(device - devices.begin()),
                          static_cast<std::uint32_t>(i)});
  }
  std::sort(identities.begin(), identities.end());
  std::vector<bool> named_before(files.size(), false);
  for (std::size_t at = 1; at < identities.size(); ++at) {
    const Identity& before = identities[at - 1];
    const Identity& now = identities[at];
    named_before[now.file] = now.inode == before.inode && now.device == before.device;
  }
  return named_before;
}

}  // namespace

int RunBatch(const RunList& files, const BatchSettings& settings, const CharacterSet& charset,
             const RunOutput& output) {
  // Outcome i is held in place i % kMostUntold from its file's end until it is told.
  std::vector<FileOutcome> outcomes(std::min(files.size(), kMostUntold));
  std::atomic<std::size_t> files_done{0};
  std::atomic<std::uint64_t> bytes_done{0};
  ProgressLine progress(output.progress, files.size());
  bool any_failed = false;
  bool any_replaced = false;
  bool reports_failed = false;
  RunSummary summary;
  const std::vector<bool> named_before = NamedBefore(files);

  // As many files read and passed at once as there are processors (a file passed whole has
  // its text in memory meanwhile); the flushes to the disk, which mostly wait, overlap on
  // the other threads, and the file system commits them together.
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  std::counting_semaphore<> files_being_passed(processors);
  const auto work = [&](std::size_t i) {
    if (named_before[i]) {
      ++files_done;
      return;
    }
    files_being_passed.acquire();
    StartedFile started =
        StartFile(files, i, settings, charset, [&](std::size_t bytes) { bytes_done += bytes; });
    files_being_passed.release();
    outcomes[i % kMostUntold] = FinishFile(std::move(started));
    ++files_done;
  };
  const auto finished = [&](std::size_t i) {
    FileOutcome outcome = std::move(outcomes[i % kMostUntold]);
    progress.Clear();
    const FileToRun file = files.At(i);
    const std::string& name = file.name;
    if (named_before[i]) {
      std::fprintf(
          output.errors, "mutatesto-batch: %s: %s; done once\n", name.c_str(),
          file.walked ? "the same file as one before it" : "named twice on the command line");
      return;
    }
    if (outcome.skipped_as_binary) return;
    ++summary.looked_at;
    if (!outcome.failed && name == kStandardStreams && !settings.dry_run) {
      std::fflush(stdout);
      if (!WriteAll(STDOUT_FILENO, outcome.output)) {
        outcome.failed = true;
        outcome.error = std::string("standard output: ") + std::strerror(errno);
      }
    }
    if (!outcome.failed && !outcome.diff.empty()) {
      std::fflush(stdout);
      if (!WriteAll(STDOUT_FILENO, outcome.diff)) {
        outcome.failed = true;
        outcome.error = std::string("standard output: ") + std::strerror(errno);
      }
    }
    if (outcome.failed) {
      any_failed = true;
      ++summary.failed;
      std::fprintf(output.errors, "mutatesto-batch: %s: %s\n", ShownName(name).c_str(),
                   outcome.error.c_str());
      return;
    }
    for (const std::size_t count : outcome.row_counts) {
      any_replaced |= count > 0;
      summary.replacements += count;
    }
    if (outcome.changed) ++summary.written;
    if (output.reports != nullptr && !reports_failed) {
      std::fprintf(output.reports, "%s\n", ReportLine(name, outcome, settings.dry_run).c_str());
      if (std::fflush(output.reports) != 0) {
        // A report that cannot be told fails the run, once.
        reports_failed = any_failed = true;
        std::fprintf(output.errors, "mutatesto-batch: %s: %s\n",
                     output.reports == stdout ? "standard output" : "standard error",
                     std::strerror(errno));
      }
    }
  };
  const auto idle = [&] { progress.Show(files_done, bytes_done); };

  RunInOrder(files.size(), std::max(processors, kFlushingThreads), work, finished, idle,
             std::chrono::milliseconds(100), kMostUntold);
  progress.Clear();
  if (summary.looked_at > 1 && output.reports != nullptr && !reports_failed) {
    std::fprintf(output.reports, "%s\n", SummaryLine(summary, settings.dry_run).c_str());
    if (std::fflush(output.reports) != 0) any_failed = true;
  }
  return ExitStatus(any_failed, any_replaced);
}

}  // namespace mutatesto::batch
