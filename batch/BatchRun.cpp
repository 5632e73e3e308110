// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "BlockingSemaphore.h"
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

// Writes `line` and its line end to `stream` and flushes it; whether all of it went.
// Standard error is unbuffered: only the write itself tells that it failed.
bool TellLine(std::FILE* stream, const std::string& line) {
  return std::fprintf(stream, "%s\n", line.c_str()) >= 0 && std::fflush(stream) == 0;
}

// RunBatch, for memory and threads that are there.
int RunFiles(const RunList& files, const BatchSettings& settings, const CompiledTable& table,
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
  const Descriptor standard_output = Descriptor::Duplicate(STDOUT_FILENO);

  // As many files read and passed at once as there are processors (a file passed whole has
  // its text in memory meanwhile); the flushes to the disk, which mostly wait, overlap on
  // the other threads, and the file system commits them together.
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  BlockingSemaphore files_being_passed(processors);
  const auto work = [&](std::size_t i) {
    if (named_before[i]) {
      ++files_done;
      return;
    }
    files_being_passed.Take();
    StartedFile started =
        StartFile(files, i, settings, table, [&](std::size_t bytes) { bytes_done += bytes; });
    files_being_passed.Give();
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
          output.errors, "mutatesto-batch: %s: %s; done once\n", ShownName(name).c_str(),
          file.walked ? "the same file as one before it" : "named twice on the command line");
      return;
    }
    if (outcome.skipped_as_binary) return;
    if (!file.walk_error.empty()) {
      any_failed = true;
      ++summary.folders_not_walked;
      std::fprintf(output.errors, "mutatesto-batch: %s\n",
                   FolderNotWalkedLine(name, file.walk_error).c_str());
      return;
    }
    ++summary.looked_at;
    if (!outcome.failed && name == kStandardStreams && !settings.dry_run) {
      std::fflush(stdout);
      if (!standard_output.WriteAll(outcome.output)) {
        outcome.failed = true;
        outcome.error = std::string("standard output: ") + std::strerror(errno);
      }
    }
    if (!outcome.failed && !outcome.diff.empty()) {
      std::fflush(stdout);
      if (!standard_output.WriteAll(outcome.diff)) {
        outcome.failed = true;
        outcome.error = std::string("standard output: ") + std::strerror(errno);
      }
    }
    if (outcome.failed) {
      any_failed = true;
      ++summary.failed;
      std::fprintf(output.errors, "mutatesto-batch: %s: %s\n", ShownName(name).c_str(),
                   outcome.error.empty() ? kOutOfMemoryText : outcome.error.c_str());
      return;
    }
    for (const RowReplacements& row : outcome.replaced_rows) {
      any_replaced = true;
      summary.replacements += row.count;
    }
    if (outcome.changed) ++summary.written;
    if (output.reports != nullptr && !reports_failed) {
      if (!TellLine(output.reports, ReportLine(name, outcome, settings.dry_run))) {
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
    if (!TellLine(output.reports, SummaryLine(summary, settings.dry_run))) any_failed = true;
  }
  return ExitStatus(any_failed, any_replaced);
}

}  // namespace

int RunBatch(const RunList& files, const BatchSettings& settings, const CompiledTable& table,
             const RunOutput& output) {
  // The words here take no memory of their own.
  try {
    return RunFiles(files, settings, table, output);
  } catch (const std::bad_alloc&) {
    std::fputs("mutatesto-batch: out of memory; the run stopped\n", output.errors);
  } catch (const std::length_error&) {
    std::fputs("mutatesto-batch: out of memory; the run stopped\n", output.errors);
  } catch (const std::system_error& error) {
    // RunInOrder could start no thread, before any file.
    std::fprintf(output.errors,
                 "mutatesto-batch: no thread could be started: %s; no file was touched\n",
                 std::strerror(error.code().value()));
  }
  return 2;
}

}  // namespace mutatesto::batch
