// SPDX-License-Identifier: GPL-3.0-or-later
// The files of a run, held compactly: the names as given, and walked files as their
// folder and their name.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "FileAt.h"
#include "NamePool.h"
#include "WalkedFolders.h"

namespace mutatesto::batch {

// A file of a run as its report names it.
struct FileToRun {
  std::string name;             // as given, or the walked folder's path and the file's name
  bool walked = false;          // found inside a folder: skipped if binary
  std::string walk_error = {};  // why a folder could not be walked; the entry is that folder
};

// Each file costs 8 bytes beside its name, which a walked file holds without its folder's
// path. Safe to read from several threads once it is made.
class RunList final {
 public:
  // No file yet; the walked folders kept open as WalkedFolders(most_open) keeps them.
  explicit RunList(NamePool names = {}, std::size_t most_folders_open = WalkedFolders::kMostOpen);

  // Every name of `names` as a file named by the user, in order.
  [[nodiscard]] static RunList Named(NamePool names,
                                     std::size_t most_folders_open = WalkedFolders::kMostOpen);

  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] FileToRun At(std::size_t index) const;

  // Where the file `index` is, for the file layer: a named file as FileAt::FromPath finds
  // it (a link there is followed); a walked file in its folder as the walk saw it (see
  // WalkedFolders::Reach), a link in its place followed only where the walk followed one.
  // Throws FileError (Open) as those do; std::logic_error for a folder that could not be
  // walked.
  [[nodiscard]] FileAt Locate(std::size_t index) const;

  // What the file `index` is now: a named file by its path, links followed as Locate
  // follows them; a walked file where Locate finds it. False when it cannot be told or is
  // a folder that could not be walked.
  [[nodiscard]] bool Status(std::size_t index, struct stat& status) const;

  // For the walk. Each entry given before it is replaced by what `replace` adds in its
  // place: replace(name, ref) is called for each in order.
  void ReplaceEach(const std::function<void(std::string_view name, NamePool::Ref ref)>& replace);
  [[nodiscard]] NamePool& names() { return names_; }
  [[nodiscard]] WalkedFolders& folders() { return folders_; }
  void AddNamed(NamePool::Ref name);
  // A regular file (or, where links are followed, a link) in the folder `folder`.
  void AddWalked(WalkedFolders::Index folder, NamePool::Ref name, Links links);
  // An entry that could not be walked, with why: a folder named by the user (`folder` is
  // WalkedFolders::kNone) or an entry of `folder`.
  void AddUnwalkable(WalkedFolders::Index folder, NamePool::Ref name, std::string error);

 private:
  enum class Kind : std::uint8_t { Named, Walked, WalkedThroughLink, Unwalkable };
  // Packed in 8 bytes: a name's block and offset, its kind and its folder.
  struct Entry {
    std::uint64_t block : 16;
    std::uint64_t offset : 20;
    std::uint64_t kind : 2;
    std::uint64_t folder : 26;
  };
  static_assert(sizeof(Entry) == 8);

  void Push(NamePool::Ref name, Kind kind, WalkedFolders::Index folder);
  [[nodiscard]] static NamePool::Ref RefOf(const Entry& entry);
  [[nodiscard]] std::string FolderPath(const Entry& entry) const;

  NamePool names_;
  WalkedFolders folders_;
  std::vector<Entry> entries_;
  std::unordered_map<std::size_t, std::string> walk_errors_;
};

}  // namespace mutatesto::batch
