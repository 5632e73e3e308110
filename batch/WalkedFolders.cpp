// SPDX-License-Identifier: GPL-3.0-or-later
#include "WalkedFolders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

#include "FileError.h"

namespace mutatesto::batch {
namespace {

bool Same(const struct stat& status, dev_t device, ino_t inode) {
  return S_ISDIR(status.st_mode) && status.st_dev == device && status.st_ino == inode;
}

}  // namespace

// Moved only while no other thread uses either side: the lock is not taken.
WalkedFolders::WalkedFolders(WalkedFolders&& other) noexcept
    : folders_(std::move(other.folders_)),
      most_open_(other.most_open_),
      open_(std::move(other.open_)),
      opened_(std::move(other.opened_)) {}

WalkedFolders& WalkedFolders::operator=(WalkedFolders&& other) noexcept {
  folders_ = std::move(other.folders_);
  most_open_ = other.most_open_;
  open_ = std::move(other.open_);
  opened_ = std::move(other.opened_);
  return *this;
}

WalkedFolders::Index WalkedFolders::Add(Index parent, NamePool::Ref name, bool through_link,
                                        const struct stat& status, OpenFolder open) {
  if (folders_.size() >= kNone) throw std::length_error("more folders than a walk can hold");
  const auto index = static_cast<Index>(folders_.size());
  folders_.push_back({name, parent, through_link, status.st_dev, status.st_ino});
  open_.emplace_back();
  Keep(index, std::move(open));
  return index;
}

// A folder kept open may have been moved, and another put in its place, since it was
// opened: its name in the folder above must still lead to it. A folder opened again by that
// name is checked as it is opened.
OpenFolder WalkedFolders::Reach(Index folder, const NamePool& names,
                                const std::string& shown) const {
  const Folder& record = folders_[folder];
  OpenFolder open;
  OpenFolder parent;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    open = open_[folder];  // before the folders above may push it out
    if (!open) return Reopened(folder, names, shown);
    if (record.parent != kNone) parent = Held(record.parent, names, shown);
  }
  const std::string name(names.Get(record.name));
  struct stat now {};
  const bool there = parent ? ::fstatat(parent->get(), name.c_str(), &now,
                                        record.through_link ? 0 : AT_SYMLINK_NOFOLLOW) == 0
                            : ::stat(name.c_str(), &now) == 0;
  if (!there && errno != ENOENT && errno != ENOTDIR) ThrowFileError(FileStep::Open, shown);
  if (!there || !Same(now, record.device, record.inode)) throw Moved(folder, names, shown);
  return open;
}

OpenFolder WalkedFolders::Open(Index folder, const NamePool& names,
                               const std::string& shown) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return Held(folder, names, shown);
}

OpenFolder WalkedFolders::Held(Index folder, const NamePool& names,
                               const std::string& shown) const {
  OpenFolder open = open_[folder];
  return open ? open : Reopened(folder, names, shown);
}

// Opened relative to the folder above, itself held or opened again, without following a
// link unless the walk went through one; a folder given by the user at its path. Only to
// name files in it: its entries were read when it was walked.
OpenFolder WalkedFolders::Reopened(Index folder, const NamePool& names,
                                   const std::string& shown) const {
  const Folder& record = folders_[folder];
  const std::string name(names.Get(record.name));
  const bool top = record.parent == kNone;
  const OpenFolder parent = top ? OpenFolder() : Held(record.parent, names, shown);
  const OpenFolder open =
      OpenFolderAt(top ? AT_FDCWD : parent->get(), name,
                   record.through_link || top ? Links::Follow : Links::DoNotFollow);
  if (!open->is_open()) {
    // A link in its place (ELOOP, or ENOTDIR with O_PATH), a file, or nothing.
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) throw Moved(folder, names, shown);
    ThrowFileError(FileStep::Open, shown);
  }
  struct stat now {};
  if (!open->Status(now) || !Same(now, record.device, record.inode)) {
    throw Moved(folder, names, shown);
  }
  Keep(folder, open);
  return open;
}

FileError WalkedFolders::Moved(Index folder, const NamePool& names,
                               const std::string& shown) const {
  return {FileStep::Open, shown, 0,
          "the folder " + Path(folder, names) + " was moved or replaced after it was walked"};
}

void WalkedFolders::Keep(Index folder, OpenFolder open) const {
  if (most_open_ == 0) return;
  open_[folder] = std::move(open);
  opened_.push_back(folder);
  if (opened_.size() > most_open_) {
    open_[opened_.front()].reset();
    opened_.pop_front();
  }
}

std::string WalkedFolders::Path(Index folder, const NamePool& names) const {
  const Folder& record = folders_[folder];
  const std::string_view name = names.Get(record.name);
  if (record.parent == kNone) return std::string(name);
  std::string path = Path(record.parent, names);
  if (!path.ends_with('/')) path += '/';
  return path.append(name);
}

}  // namespace mutatesto::batch
