// SPDX-License-Identifier: GPL-3.0-or-later
// The folders a walk entered, remembered so that their files are reached through them
// again, never through a path, with a bounded number held open.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "FileAt.h"
#include "FileError.h"
#include "NamePool.h"

namespace mutatesto::batch {

// Each folder is remembered by the folder it was found in, its name there, its device and
// its inode. Up to `most_open` of them are kept open between uses, the latest opened; the
// others are opened again when a file in them comes, relative to their parent, and must be
// the folder the walk saw. A folder in use by a file stays open until the file is done.
// Safe to use from several threads once the walk is over.
class WalkedFolders final {
 public:
  using Index = std::uint32_t;
  // No folder: an entry named by the user. Folder indexes stay below it.
  static constexpr Index kNone = (Index{1} << 26) - 1;
  // Far below the usual limit of 1,024 descriptors, which the files being written share.
  static constexpr std::size_t kMostOpen = 64;

  explicit WalkedFolders(std::size_t most_open = kMostOpen) : most_open_(most_open) {}
  WalkedFolders(WalkedFolders&& other) noexcept;
  WalkedFolders& operator=(WalkedFolders&& other) noexcept;

  // Remembers a folder that the walk has open as `open`: the entry `name` of the folder
  // `parent`, entered through a symbolic link or not, or, where `parent` is kNone, the
  // folder that the path `name` given by the user leads to. `status` is what it is.
  // Returns its index. Throws std::length_error past kNone folders.
  Index Add(Index parent, NamePool::Ref name, bool through_link, const struct stat& status,
            OpenFolder open);

  // The folder `folder` open, once it is found to be what the walk saw under its name (the
  // same device and inode): a folder named by the user at its path, links followed; any
  // other as the entry of the folder above, without following a link unless the walk went
  // through one. A folder not kept open is opened again so (O_NOFOLLOW, O_DIRECTORY),
  // relative to the folder above, itself held open or opened again. Throws FileError (Open,
  // with `shown` as the name) when the folder is not what the walk saw: moved, replaced by a
  // link or another folder, or gone ("the folder NAME was moved or replaced after it was
  // walked"), or cannot be opened.
  [[nodiscard]] OpenFolder Reach(Index folder, const NamePool& names,
                                 const std::string& shown) const;

  // The folder `folder` open, as Reach opens it, without looking at whether its name still
  // leads to it where it is kept open: for a look at its files that writes nothing.
  [[nodiscard]] OpenFolder Open(Index folder, const NamePool& names,
                                const std::string& shown) const;

  // How messages name the folder: the path given by the user, then the names below it.
  [[nodiscard]] std::string Path(Index folder, const NamePool& names) const;

 private:
  struct Folder {
    NamePool::Ref name;
    Index parent;
    bool through_link;
    dev_t device;
    ino_t inode;
  };

  [[nodiscard]] FileError Moved(Index folder, const NamePool& names,
                                const std::string& shown) const;
  OpenFolder Held(Index folder, const NamePool& names, const std::string& shown) const;
  OpenFolder Reopened(Index folder, const NamePool& names, const std::string& shown) const;
  void Keep(Index folder, OpenFolder open) const;

  std::vector<Folder> folders_;
  std::size_t most_open_;
  mutable std::mutex mutex_;
  mutable std::vector<OpenFolder> open_;  // by index; empty where not kept open
  mutable std::deque<Index> opened_;      // the folders kept open, oldest first
};

}  // namespace mutatesto::batch
