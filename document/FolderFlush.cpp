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
#include <new>
#include <system_error>
#include <utility>

#include "PosixFile.h"

namespace mutatesto {
namespace {

// The flushes of one folder, numbered as they begin.
struct Flushes {
  Descriptor folder;  // open for its flush, from the first debt taken on
  std::uint64_t begun = 0;
  std::uint64_t ended = 0;  // the number of the last flush that ended
  bool running = false;
  int ended_error = 0;  // how the last flush that ended went
  std::size_t debts = 0;
  std::condition_variable ended_one;
};

using FolderKey = std::pair<dev_t, ino_t>;

// The folders with a debt not yet paid or given up; an entry goes with its last one.
struct Folders {
  std::mutex mutex;
  std::map<FolderKey, Flushes> flushes;
};

Folders& FoldersOwed() {
  static Folders folders;
  return folders;
}

// The flush itself; 0 or the errno of its failure.
int FlushNow(const Descriptor& folder) {
  if (folder.Sync() || errno == EINVAL) return 0;
  return errno != 0 ? errno : EIO;
}

// One debt of the folder under `key` is settled; the caller holds the lock.
void Settle(Folders& folders, const FolderKey& key, Flushes& flushes) {
  if (--flushes.debts == 0) folders.flushes.erase(key);
}

}  // namespace

OwedFolderFlush OwedFolderFlush::After(int folder) {
  OwedFolderFlush owed;
  struct stat status {};
  if (::fstat(folder, &status) != 0) {
    owed.error_ = errno != 0 ? errno : EIO;
    return owed;
  }
  try {
    owed.Take(folder, {status.st_dev, status.st_ino});
  } catch (const std::bad_alloc&) {
    owed.error_ = ENOMEM;
  } catch (const std::system_error& error) {
    owed.error_ = error.code().value();
  }
  return owed;
}

void OwedFolderFlush::Take(int folder, const std::pair<dev_t, ino_t>& key) {
  Folders& folders = FoldersOwed();
  const std::lock_guard<std::mutex> lock(folders.mutex);
  Flushes& flushes = folders.flushes[key];
  if (!flushes.folder.is_open()) {
    // Opened once while the folder is owed anything: the folder may be held only to name
    // files in it, which cannot be flushed.
    flushes.folder = OpenWithoutWaiting(folder, ".", O_RDONLY | O_DIRECTORY);
    if (!flushes.folder.is_open()) {
      error_ = errno != 0 ? errno : EIO;
      if (flushes.debts == 0) folders.flushes.erase(key);
      return;
    }
  }
  ++flushes.debts;
  key_ = key;
  // A flush running now may have begun before the names changed: only the next one to
  // begin counts.
  needed_ = flushes.begun + 1;
}

OwedFolderFlush& OwedFolderFlush::operator=(OwedFolderFlush&& other) noexcept {
  if (this != &other) {
    OwedFolderFlush given_up(std::move(*this));
    key_ = other.key_;
    needed_ = std::exchange(other.needed_, 0);
    error_ = std::exchange(other.error_, 0);
  }
  return *this;
}

OwedFolderFlush::~OwedFolderFlush() {
  if (needed_ == 0) return;
  Folders& folders = FoldersOwed();
  const std::lock_guard<std::mutex> lock(folders.mutex);
  Settle(folders, key_, folders.flushes.at(key_));
}

bool OwedFolderFlush::Pay() {
  if (error_ != 0) {
    errno = std::exchange(error_, 0);
    return false;
  }
  const std::uint64_t needed = std::exchange(needed_, 0);
  if (needed == 0) return true;
  Folders& folders = FoldersOwed();
  std::unique_lock<std::mutex> lock(folders.mutex);
  Flushes& flushes = folders.flushes.at(key_);
  while (flushes.ended < needed) {
    if (flushes.running) {
      flushes.ended_one.wait(lock);
      continue;
    }
    flushes.running = true;
    const std::uint64_t number = ++flushes.begun;
    lock.unlock();
    // The entry, and its descriptor, stay while this debt is not settled.
    const int error = FlushNow(flushes.folder);
    lock.lock();
    flushes.running = false;
    flushes.ended = number;
    flushes.ended_error = error;
    flushes.ended_one.notify_all();
  }
  // A later flush than the one needed began after it too, and serves as well.
  const int error = flushes.ended_error;
  Settle(folders, key_, flushes);
  if (error == 0) return true;
  errno = error;
  return false;
}

bool FlushFolder(int folder) { return OwedFolderFlush::After(folder).Pay(); }

}  // namespace mutatesto
