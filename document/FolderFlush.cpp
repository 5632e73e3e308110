// SPDX-License-Identifier: GPL-3.0-or-later
#include "FolderFlush.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "PosixFile.h"

namespace mutatesto {
namespace {

// The flush itself; 0 or the errno of its failure.
int FlushNow(int folder) {
  const Descriptor descriptor = OpenWithoutWaiting(folder, ".", O_RDONLY | O_DIRECTORY);
  if (!descriptor.is_open()) return errno != 0 ? errno : EIO;
  if (descriptor.Sync() || errno == EINVAL) return 0;
  return errno != 0 ? errno : EIO;
}

// The flushes of one folder, numbered as they begin.
struct Flushes {
  std::uint64_t begun = 0;
  std::uint64_t ended = 0;  // the number of the last flush that ended
  bool running = false;
  int ended_error = 0;  // how the last flush that ended went
  std::size_t callers = 0;
  std::condition_variable ended_one;
};

using FolderKey = std::pair<dev_t, ino_t>;

// The folders with a caller in FlushFolder; an entry goes with its last caller.
struct Folders {
  std::mutex mutex;
  std::map<FolderKey, Flushes> flushes;
};

Folders& FoldersBeingFlushed() {
  static Folders folders;
  return folders;
}

}  // namespace

bool FlushFolder(int folder) {
  struct stat status {};
  if (::fstat(folder, &status) != 0) return false;
  Folders& folders = FoldersBeingFlushed();
  const FolderKey key{status.st_dev, status.st_ino};
  std::unique_lock<std::mutex> lock(folders.mutex);
  Flushes& flushes = folders.flushes[key];
  ++flushes.callers;
  // A flush running now may have begun before this caller's names changed: only the next
  // one to begin counts.
  const std::uint64_t needed = flushes.begun + 1;
  while (flushes.ended < needed) {
    if (flushes.running) {
      flushes.ended_one.wait(lock);
      continue;
    }
    flushes.running = true;
    const std::uint64_t number = ++flushes.begun;
    lock.unlock();
    const int error = FlushNow(folder);
    lock.lock();
    flushes.running = false;
    flushes.ended = number;
    flushes.ended_error = error;
    flushes.ended_one.notify_all();
  }
  // A later flush than the one needed began after it too, and serves as well.
  const int error = flushes.ended_error;
  if (--flushes.callers == 0) folders.flushes.erase(key);
  if (error == 0) return true;
  errno = error;
  return false;
}

}  // namespace mutatesto
