// SPDX-License-Identifier: GPL-3.0-or-later
// Flushing a folder's names to the disk, one flush shared by the saves that wait for it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <utility>

namespace mutatesto {

// A flush of a folder owed to the names made, renamed or removed in it before the debt was
// taken: any flush of that folder that begins afterwards pays it, whoever runs it, so that
// the saves of one folder share their flushes. Nothing is owed by a default one.
class OwedFolderFlush final {
 public:
  OwedFolderFlush() = default;
  // Takes the debt for the folder open as `folder` (which may be open only to name files in
  // it). Never throws: a failure to take it (errno) is told by Pay.
  [[nodiscard]] static OwedFolderFlush After(int folder);

  OwedFolderFlush(OwedFolderFlush&& other) noexcept
      : key_(other.key_),
        needed_(std::exchange(other.needed_, 0)),
        error_(std::exchange(other.error_, 0)) {}
  OwedFolderFlush& operator=(OwedFolderFlush&& other) noexcept;
  OwedFolderFlush(const OwedFolderFlush&) = delete;
  OwedFolderFlush& operator=(const OwedFolderFlush&) = delete;
  // A debt not paid is given up: nothing waits for it.
  ~OwedFolderFlush();

  // Returns once a flush of the folder that began after the debt was taken has ended,
  // running one where none is running: while one runs, the next waits and then serves all
  // those that came during it. False when the flush that served it failed, errno telling
  // why. A file system that cannot flush a folder (EINVAL) counts as flushed. Nothing is
  // owed afterwards.
  bool Pay();

 private:
  void Take(int folder, const std::pair<dev_t, ino_t>& key);

  std::pair<dev_t, ino_t> key_{};
  std::uint64_t needed_ = 0;  // the number of the first flush that serves; 0: nothing owed
  int error_ = 0;             // why the debt could not be taken
};

// Flushes the folder open as `folder`: OwedFolderFlush::After(folder).Pay().
bool FlushFolder(int folder);

}  // namespace mutatesto
