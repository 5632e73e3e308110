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

// What a run tells, file by file in order: each file's output, report or failure, then the
// totals, and from them the exit status. Used on the run's own thread only.
class RunTeller final {
 public:
  RunTeller(const BatchSettings& settings, const RunOutput& output)
      : settings_(settings),
        output_(output),
        standard_output_(Descriptor::Duplicate(STDOUT_FILENO)) {}

  // Tells the file `file`, done once already under an earlier name.
  void TellNamedBefore(const FileToRun& file) const {
    std::fprintf(
        output_.errors, "mutatesto-batch: %s: %s; done once\n", ShownName(file.name).c_str(),
        file.walked ? "the same file as one before it" : "named twice on the command line");
  }

  // Tells how the file `file` went, its outcome `outcome`.
  void Tell(const FileToRun& file, FileOutcome& outcome) {
    if (outcome.skipped_as_binary) return;
    if (!file.walk_error.empty()) return TellFolderNotWalked(file);
    ++summary_.looked_at;
    WriteOutput(file.name, outcome);
    if (outcome.failed) return TellFailure(file.name, outcome);
    Count(outcome);
    Report(file.name, outcome);
  }

  // Tells the totals, where more than one file was looked at, and returns the exit status.
  [[nodiscard]] int Finish() {
    if (summary_.looked_at > 1 && output_.reports != nullptr && !reports_failed_) {
      if (!TellLine(output_.reports, SummaryLine(summary_, settings_.dry_run))) any_failed_ = true;
    }
    return ExitStatus(any_failed_, any_replaced_);
  }

 private:
  void TellFolderNotWalked(const FileToRun& file) {
    any_failed_ = true;
    ++summary_.folders_not_walked;
    std::fprintf(output_.errors, "mutatesto-batch: %s\n",
                 FolderNotWalkedLine(file.name, file.walk_error).c_str());
  }

  // Standard input's result, or a --diff, to standard output; a write that fails fails the
  // file.
  void WriteOutput(const std::string& name, FileOutcome& outcome) const {
    if (!outcome.failed && name == kStandardStreams && !settings_.dry_run) {
      WriteToStandardOutput(outcome.output, outcome);
    }
    if (!outcome.failed && !outcome.diff.empty()) WriteToStandardOutput(outcome.diff, outcome);
  }

  void WriteToStandardOutput(const std::string& bytes, FileOutcome& outcome) const {
    std::fflush(stdout);
    if (!standard_output_.WriteAll(bytes)) {
      outcome.failed = true;
      outcome.error = std::string("standard output: ") + std::strerror(errno);
    }
  }

  void TellFailure(const std::string& name, const FileOutcome& outcome) {
    any_failed_ = true;
    ++summary_.failed;
    std::fprintf(output_.errors, "mutatesto-batch: %s: %s\n", ShownName(name).c_str(),
                 outcome.error.empty() ? kOutOfMemoryText : outcome.error.c_str());
  }

  void Count(const FileOutcome& outcome) {
    for (const RowReplacements& row : outcome.replaced_rows) {
      any_replaced_ = true;
      summary_.replacements += row.count;
    }
    if (outcome.changed) ++summary_.written;
  }

  void Report(const std::string& name, const FileOutcome& outcome) {
    if (output_.reports == nullptr || reports_failed_) return;
    if (!TellLine(output_.reports, ReportLine(name, outcome, settings_.dry_run))) {
      // A report that cannot be told fails the run, once.
      reports_failed_ = any_failed_ = true;
      std::fprintf(output_.errors, "mutatesto-batch: %s: %s\n",
                   output_.reports == stdout ? "standard output" : "standard error",
                   std::strerror(errno));
    }
  }

  const BatchSettings& settings_;
  const RunOutput& output_;
  const Descriptor standard_output_;
  RunSummary summary_;
  bool any_failed_ = false;
  bool any_replaced_ = false;
  bool reports_failed_ = false;
};

// RunBatch, for memory and threads that are there.
int RunFiles(const RunList& files, const BatchSettings& settings, const CompiledTable& table,
             const RunOutput& output) {
  // Outcome i is held in place i % kMostUntold from its file's end until it is told.
  std::vector<FileOutcome> outcomes(std::min(files.size(), kMostUntold));
  std::atomic<std::size_t> files_done{0};
  std::atomic<std::uint64_t> bytes_done{0};
  ProgressLine progress(output.progress, files.size());
  RunTeller teller(settings, output);
  const std::vector<bool> named_before = NamedBefore(files);

  // As many files read and passed at once as there are processors (a file passed whole has
  // its text in memory meanwhile); the flushes to the disk, which mostly wait, overlap on
  // the other threads, and the file system commits them together.
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  BlockingSemaphore files_being_passed(processors);
  const auto work = [&](std::size_t i) {
    if (!named_before[i]) {
      files_being_passed.Take();
      StartedFile started =
          StartFile(files, i, settings, table, [&](std::size_t bytes) { bytes_done += bytes; });
      files_being_passed.Give();
      outcomes[i % kMostUntold] = FinishFile(std::move(started));
    }
    ++files_done;
  };
  const auto finished = [&](std::size_t i) {
    FileOutcome outcome = std::move(outcomes[i % kMostUntold]);
    progress.Clear();
    const FileToRun file = files.At(i);
    // Its name on the disk before it is told saved; the workers go on meanwhile, and the
    // files they save in its folder share the flush.
    SettleFile(outcome, file.name);
    if (named_before[i]) {
      teller.TellNamedBefore(file);
    } else {
      teller.Tell(file, outcome);
    }
  };
  const auto idle = [&] { progress.Show(files_done, bytes_done); };

  RunInOrder(files.size(), std::max(processors, kFlushingThreads), work, finished, idle,
             std::chrono::milliseconds(100), kMostUntold);
  progress.Clear();
  return teller.Finish();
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
