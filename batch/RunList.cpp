// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunList.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <new>
#include <stdexcept>
#include <utility>

#include "FileError.h"

namespace mutatesto::batch {
namespace {

// What an entry's bit fields can hold.
constexpr std::uint32_t kMostBlocks = std::uint32_t{1} << 16;
// Must match the 20 bits of Entry::offset: the largest offset that fits is 1048575. If that field
// is widened, this limit has to move with it, or Push goes on refusing names that would fit.
constexpr std::uint32_t kMostOffset = std::uint32_t{1} << 20;

}  // namespace

RunList::RunList(NamePool names, std::size_t most_folders_open)
    : names_(std::move(names)), folders_(most_folders_open) {}

RunList RunList::Named(NamePool names, std::size_t most_folders_open) {
  RunList list(std::move(names), most_folders_open);
  list.entries_.reserve(list.names_.size());
  // AddNamed touches only entries_, so the pool is not changed while ForEach goes through it.
  list.names_.ForEach([&](NamePool::Ref ref, std::string_view) { list.AddNamed(ref); });
  return list;
}

void RunList::Push(NamePool::Ref name, Kind kind, WalkedFolders::Index folder) {
  // Past the blocks an entry can name, the names alone fill 64 GiB.
  if (name.block >= kMostBlocks || name.offset >= kMostOffset) throw std::bad_alloc();
  // The values go in the order Entry declares its fields. The check above keeps block and offset
  // from losing high bits, so RefOf gives back the same ref.
  entries_.push_back({name.block, name.offset, static_cast<std::uint64_t>(kind), folder});
}

NamePool::Ref RunList::RefOf(const Entry& entry) {
  return {static_cast<std::uint32_t>(entry.block), static_cast<std::uint32_t>(entry.offset)};
}

void RunList::AddNamed(NamePool::Ref name) { Push(name, Kind::Named, WalkedFolders::kNone); }

void RunList::AddWalked(WalkedFolders::Index folder, NamePool::Ref name, Links links) {
  Push(name, links == Links::Follow ? Kind::WalkedThroughLink : Kind::Walked, folder);
}

void RunList::AddUnwalkable(WalkedFolders::Index folder, NamePool::Ref name, std::string error) {
  // Keyed by the index the entry is about to get, so this comes before Push: with 5 entries held,
  // the error goes under 5 and Push then adds entry 5.
  walk_errors_.emplace(entries_.size(), std::move(error));
  Push(name, Kind::Unwalkable, folder);
}

void RunList::ReplaceEach(
    const std::function<void(std::string_view name, NamePool::Ref ref)>& replace) {
  // Moved out first, since `replace` may call the Add methods, which append to entries_ while this
  // loop still walks the old ones.
  const std::vector<Entry> given = std::exchange(entries_, {});
  // The old keys would otherwise point at new entries, and emplace in AddUnwalkable keeps an error
  // already there.
  walk_errors_.clear();
  for (const Entry& entry : given) replace(names_.Get(RefOf(entry)), RefOf(entry));
}

// The folder's path with a slash after it, as a name in it is shown after it.
std::string RunList::FolderPath(const Entry& entry) const {
  std::string path = folders_.Path(static_cast<WalkedFolders::Index>(entry.folder), names_);
  // A path such as `/` ends in one already; `/usr` becomes `/usr/`.
  if (!path.ends_with('/')) path += '/';
  return path;
}

FileToRun RunList::At(std::size_t index) const {
  const Entry& entry = entries_[index];
  const std::string_view name = names_.Get(RefOf(entry));
  if (entry.folder == WalkedFolders::kNone) {
    const auto error = walk_errors_.find(index);
    return {std::string(name), false, error == walk_errors_.end() ? "" : error->second};
  }
  FileToRun file{FolderPath(entry).append(name), true};
  if (const auto error = walk_errors_.find(index); error != walk_errors_.end()) {
    file.walk_error = error->second;
  }
  return file;
}

FileAt RunList::Locate(std::size_t index) const {
  const Entry& entry = entries_[index];
  const std::string name(names_.Get(RefOf(entry)));
  switch (static_cast<Kind>(entry.kind)) {
    case Kind::Named:
      return FileAt::FromPath(name);
    case Kind::Walked:
    case Kind::WalkedThroughLink:
      break;
    case Kind::Unwalkable:
      throw std::logic_error("a folder that could not be walked has no file to open");
  }
  std::string beside = FolderPath(entry);
  std::string path = beside + name;
  OpenFolder folder = folders_.Reach(static_cast<WalkedFolders::Index>(entry.folder), names_, path);
  if (static_cast<Kind>(entry.kind) == Kind::WalkedThroughLink) {
    return FileAt::Followed(std::move(folder), name, std::move(path), std::move(beside));
  }
  return {std::move(folder), name, Links::DoNotFollow, std::move(path), std::move(beside)};
}

bool RunList::Status(std::size_t index, struct stat& status) const {
  const Entry& entry = entries_[index];
  switch (static_cast<Kind>(entry.kind)) {
    case Kind::Named:
      // stat needs a terminating zero, which a string_view does not promise, hence the copy.
      return ::stat(std::string(names_.Get(RefOf(entry))).c_str(), &status) == 0;
    case Kind::Walked:
    case Kind::WalkedThroughLink:
      break;
    case Kind::Unwalkable:
      // Locate throws for such an entry; here it is an ordinary answer, with `status` left as it
      // was.
      return false;
  }
  // The folder as it is held: the run tells a folder that was moved meanwhile.
  const std::string name(names_.Get(RefOf(entry)));
  try {
    // Held until fstatat is done, as the name is looked up relative to this folder.
    const OpenFolder folder =
        folders_.Open(static_cast<WalkedFolders::Index>(entry.folder), names_, name);
    const bool link = static_cast<Kind>(entry.kind) == Kind::WalkedThroughLink;
    // Flag 0 follows a link, as the walk did. Otherwise a link now standing in the file's place is
    // itself described, not its target.
    return ::fstatat(folder->get(), name.c_str(), &status, link ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
  } catch (const FileError&) {
    return false;
  }
}

}  // namespace mutatesto::batch
