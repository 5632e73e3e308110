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
#include <set>
#include <utility>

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
       std::vector<FileToRun>& files)
      : settings_(settings), warn_(warn), files_(files) {}

  // Walks the folder open as `folder` (which this takes over), named `path`.
  void Folder(int folder, const std::string& path) {
    struct stat status {};
    if (::fstat(folder, &status) == 0 && !entered_.emplace(status.st_dev, status.st_ino).second) {
      ::close(folder);
      warn_(path + ": already walked; skipped");
      return;
    }
    std::vector<std::string> names;
    if (!Names(folder, names)) {
      files_.push_back({.name = path, .walk_error = std::strerror(errno)});
      ::close(folder);
      return;
    }
    std::sort(names.begin(), names.end());  // by unsigned bytes
    for (const std::string& name : names) Entry(folder, path, name);
    ::close(folder);
  }

 private:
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

  void Entry(int folder, const std::string& folder_path, const std::string& name) {
    // A .git file is the pointer of a worktree or a submodule to its repository.
    if (IsVersionControl(name)) return;
    const std::string path = Joined(folder_path, name);
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      files_.push_back({.name = path, .walked = true, .walk_error = std::strerror(errno)});
      return;
    }
    const bool link = S_ISLNK(status.st_mode);
    if (link) {
      // A link inside a tree may lead anywhere: writing through it would change a file
      // outside the tree.
      if (!settings_.follow) return;
      if (::fstatat(folder, name.c_str(), &status, 0) != 0) return;  // a dangling link
    }
    if (S_ISDIR(status.st_mode)) {
      const int child = ::openat(folder, name.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC | (link ? 0 : O_NOFOLLOW));
      if (child < 0) {
        files_.push_back({.name = path, .walked = true, .walk_error = std::strerror(errno)});
        return;
      }
      Folder(child, path);
      return;
    }
    if (!S_ISREG(status.st_mode)) return;  // a pipe, a socket, a device
    if (!settings_.include.empty() && !AnyMatches(settings_.include, name)) return;
    if (AnyMatches(settings_.exclude, name)) return;
    // A followed link is opened through its name; without --follow none gets here.
    files_.push_back({.name = path, .walked = true, .follow_links = link});
  }

  const WalkSettings& settings_;
  const std::function<void(const std::string&)>& warn_;
  std::vector<FileToRun>& files_;
  std::set<std::pair<dev_t, ino_t>> entered_;
};

}  // namespace

std::vector<FileToRun> WalkFolders(const std::vector<std::string>& names,
                                   const WalkSettings& settings,
                                   const std::function<void(const std::string&)>& warn) {
  std::vector<FileToRun> files;
  Walk walk(settings, warn, files);
  for (const std::string& name : names) {
    struct stat status {};
    // A name on the command line is taken as it leads, a link to a folder included.
    if (name == "-" || ::stat(name.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      files.push_back({name});
      continue;
    }
    const int folder = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
      files.push_back({.name = name, .walk_error = std::strerror(errno)});
      continue;
    }
    walk.Folder(folder, name);
  }
  return files;
}

}  // namespace mutatesto::batch
