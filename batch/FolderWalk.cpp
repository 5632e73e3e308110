// SPDX-License-Identifier: GPL-3.0-or-later
#include "FolderWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include "NameQuoting.h"
#include "SaveNames.h"

namespace mutatesto::batch {
namespace {

bool IsVersionControl(const std::string& name) {
  return name == ".git" || name == ".hg" || name == ".svn";
}

bool AnyMatches(const std::vector<std::string>& globs, const std::string& name) {
  return std::any_of(globs.begin(), globs.end(), [&](const std::string& glob) {
    return ::fnmatch(glob.c_str(), name.c_str(), 0) == 0;
  });
}

std::string Joined(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

class Walk final {
 public:
  Walk(const WalkSettings& settings, const std::function<void(const std::string&)>& warn,
       RunList& files)
      : settings_(settings), warn_(warn), files_(files) {}

  // A name given by the user: a folder (a link to one too) is walked, anything else is a
  // file to run as named.
  void Given(std::string_view given, NamePool::Ref ref) {
    const std::string name(given);
    struct stat status {};
    if (name == "-" || ::stat(name.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      files_.AddNamed(ref);
      return;
    }
    auto folder = std::make_shared<const Descriptor>(
        ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder->is_open()) {
      files_.AddUnwalkable(WalkedFolders::kNone, ref, std::strerror(errno));
      return;
    }
    Folder(folder, WalkedFolders::kNone, ref, false, name);
  }

 private:
  // Walks the folder open as `folder`, the entry `name` of `parent` (a name given by the
  // user where `parent` is kNone), shown as `path`.
  void Folder(const OpenFolder& folder, WalkedFolders::Index parent, NamePool::Ref name,
              bool through_link, const std::string& path) {
    struct stat status {};
    if (!folder->Status(status)) {
      files_.AddUnwalkable(parent, name, std::strerror(errno));
      return;
    }
    if (!entered_.emplace(status.st_dev, status.st_ino).second) {
      warn_(QuotedForTerminal(path) + ": already walked; skipped");
      return;
    }
    std::vector<std::string> names;
    if (!Names(folder->get(), names)) {
      files_.AddUnwalkable(parent, name, std::strerror(errno));
      return;
    }
    const WalkedFolders::Index index =
        files_.folders().Add(parent, name, through_link, status, folder);
    std::sort(names.begin(), names.end());  // by unsigned bytes
    for (const std::string& entry : names) Entry(folder, index, path, entry);
  }

  // The names in the folder but . and ..; false when it cannot be read.
  static bool Names(int folder, std::vector<std::string>& names) {
    const int reading = ::dup(folder);
    if (reading < 0) return false;
    DIR* const entries = ::fdopendir(reading);
    if (entries == nullptr) {
      ::close(reading);
      return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(entries)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    const bool read = errno == 0;
    ::closedir(entries);
    return read;
  }

  void Entry(const OpenFolder& folder, WalkedFolders::Index index, const std::string& folder_path,
             const std::string& name) {
    // A .git file is the pointer of a worktree or a submodule to its repository. A recovery
    // copy may hold the only whole copy of a file's old bytes, and a staged file goes with
    // the next save of its file.
    if (IsVersionControl(name) || ReadSaveName(name).kind != SaveName::Kind::None) return;
    struct stat status {};
    if (::fstatat(folder->get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      // Not known to be a folder: opening it tells why, as for any file.
      files_.AddWalked(index, files_.names().Add(name), Links::DoNotFollow);
      return;
    }
    const bool link = S_ISLNK(status.st_mode);
    if (link) {
      // A link inside a tree may lead anywhere: writing through it would change a file
      // outside the tree.
      if (!settings_.follow) return;
      if (::fstatat(folder->get(), name.c_str(), &status, 0) != 0) return;  // a dangling link
    }
    if (S_ISDIR(status.st_mode)) {
      auto child = std::make_shared<const Descriptor>(
          ::openat(folder->get(), name.c_str(),
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC | (link ? 0 : O_NOFOLLOW)));
      if (!child->is_open()) {
        files_.AddUnwalkable(index, files_.names().Add(name), std::strerror(errno));
        return;
      }
      Folder(child, index, files_.names().Add(name), link, Joined(folder_path, name));
      return;
    }
    if (!S_ISREG(status.st_mode)) return;  // a pipe, a socket, a device
    if (!settings_.include.empty() && !AnyMatches(settings_.include, name)) return;
    if (AnyMatches(settings_.exclude, name)) return;
    files_.AddWalked(index, files_.names().Add(name), link ? Links::Follow : Links::DoNotFollow);
  }

  const WalkSettings& settings_;
  const std::function<void(const std::string&)>& warn_;
  RunList& files_;
  std::set<std::pair<dev_t, ino_t>> entered_;
};

}  // namespace

RunList WalkFolders(NamePool names, const WalkSettings& settings,
                    const std::function<void(const std::string&)>& warn) {
  RunList files = RunList::Named(std::move(names), settings.most_folders_open);
  Walk walk(settings, warn, files);
  files.ReplaceEach([&](std::string_view name, NamePool::Ref ref) { walk.Given(name, ref); });
  return files;
}

}  // namespace mutatesto::batch
