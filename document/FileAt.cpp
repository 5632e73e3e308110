// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileAt.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "FileError.h"

namespace mutatesto {
namespace {

// As many links as the kernel follows in one path.
constexpr int kMostLinksFollowed = 40;

// A path cut before its last entry: the folder to open, the entry in it, and what a name
// in that folder is shown with in front. A path that ends in a slash, "." or ".." names a
// folder, which is its own entry ".".
struct CutPath {
  std::string folder;
  std::string name;
  std::string beside;
};

CutPath Cut(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    if (path == "." || path == "..") return {path, ".", path + "/"};
    return {".", path, ""};
  }
  std::string name = path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return {path, ".", path + "/"};
  return {slash == 0 ? "/" : path.substr(0, slash), std::move(name), path.substr(0, slash + 1)};
}

// The text of the link `name` in `folder`; false when it is no link (EINVAL), is not there
// (ENOENT) or cannot be read (errno tells).
bool ReadLink(int folder, const std::string& name, std::string& target) {
  target.resize(PATH_MAX);
  const ssize_t size = ::readlinkat(folder, name.c_str(), target.data(), target.size());
  if (size < 0) return false;
  if (static_cast<std::size_t>(size) == target.size()) {
    errno = ENAMETOOLONG;
    return false;
  }
  target.resize(static_cast<std::size_t>(size));
  return true;
}

// OpenFolderAt, links followed; throws FileError (Open, with `shown`) when it fails.
OpenFolder FolderOnTheWay(int at, const std::string& path, const std::string& shown) {
  OpenFolder folder = OpenFolderAt(at, path, Links::Follow);
  if (!folder->is_open()) ThrowFileError(FileStep::Open, shown);
  return folder;
}

}  // namespace

OpenFolder OpenFolderAt(int at, const std::string& path, Links links) {
  return std::make_shared<const Descriptor>(
      ::openat(at, path.c_str(),
               O_PATH | O_DIRECTORY | O_CLOEXEC | (links == Links::Follow ? 0 : O_NOFOLLOW)));
}

FileAt::FileAt(OpenFolder folder, std::string name, Links links, std::string path,
               std::string beside)
    : folder_(std::move(folder)),
      name_(std::move(name)),
      links_(links),
      path_(std::move(path)),
      beside_(std::move(beside)) {}

FileAt FileAt::FromPath(const std::string& path) {
  if (path.empty()) throw FileError(FileStep::Open, path, ENOENT);
  CutPath cut = Cut(path);
  return Followed(FolderOnTheWay(AT_FDCWD, cut.folder, path), std::move(cut.name), path,
                  std::move(cut.beside));
}

FileAt FileAt::Followed(OpenFolder folder, std::string name, std::string path, std::string beside) {
  std::string target;
  for (int followed = 0;; ++followed) {
    if (!ReadLink(folder->get(), name, target)) {
      if (errno != EINVAL && errno != ENOENT) ThrowFileError(FileStep::Open, path);
      return {std::move(folder), std::move(name), Links::Follow, std::move(path),
              std::move(beside)};
    }
    if (followed == kMostLinksFollowed) throw FileError(FileStep::Open, path, ELOOP);
    CutPath cut = Cut(target);
    // A relative link leads on from the folder it is in.
    folder = FolderOnTheWay(folder->get(), cut.folder, path);
    beside = target.starts_with('/') ? std::move(cut.beside) : beside + cut.beside;
    name = std::move(cut.name);
  }
}

std::string FileAt::ShownBeside(std::string_view name) const { return beside_ + std::string(name); }

Descriptor FileAt::Open(int flags, mode_t mode) const {
  return OpenWithoutWaiting(folder(), name_, flags | (links_ == Links::Follow ? 0 : O_NOFOLLOW),
                            mode);
}

bool FileAt::Status(struct stat& status) const {
  return ::fstatat(folder(), name_.c_str(), &status,
                   links_ == Links::Follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace mutatesto
