// SPDX-License-Identifier: GPL-3.0-or-later
#include "InterruptedSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "FileError.h"
#include "FileIdentity.h"
#include "SaveNames.h"

namespace mutatesto {
namespace {

// What a mark says: the copy's folder by its inode, and the copy by its whole path (a name
// alone where the folder's path was not known).
struct Mark {
  ino_t folder = 0;
  std::string copy;
};

// The file's mark; nothing where it has none or it cannot be read. Throws FileError
// (Recovery) when reading it fails otherwise.
std::optional<std::string> MarkValue(int descriptor, const std::string& path) {
  std::string value;
  if (ReadAttribute(descriptor, kRecoveryMark, value)) return value;
  // No mark, no such attributes here, or none this process may read.
  if (errno == ENODATA || errno == ENOTSUP || errno == EACCES || errno == EPERM) return {};
  ThrowFileError(FileStep::Recovery, path);
}

std::optional<Mark> ReadMark(const std::string& value) {
  const std::size_t line_end = value.find('\n');
  if (line_end == std::string::npos || line_end == 0 || line_end + 1 == value.size()) return {};
  char* end = nullptr;
  const std::string inode = value.substr(0, line_end);
  const unsigned long long folder = std::strtoull(inode.c_str(), &end, 10);
  if (end != inode.c_str() + inode.size()) return {};
  return Mark{static_cast<ino_t>(folder), value.substr(line_end + 1)};
}

[[noreturn]] void Refuse(const std::string& path, const std::string& copy) {
  throw FileError(FileStep::Recovery, path, EEXIST,
                  "may be part new and part old after an interrupted save; its old bytes are "
                  "whole in " +
                      copy,
                  copy);
}

// Whether `name` is there in the folder open as `folder`; throws through Refuse when that
// cannot be told.
bool IsThere(int folder, const std::string& name, const std::string& path,
             const std::string& shown) {
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) return true;
  if (errno != ENOENT) Refuse(path, shown);
  return false;
}

// Throws through Refuse when the copy that `mark` names is there or cannot be looked for.
// `status` is the file's.
void RefuseWhileTheCopyIsThere(const FileAt& file, const struct stat& status, const Mark& mark) {
  const std::size_t slash = mark.copy.rfind('/');
  const std::string name = slash == std::string::npos ? mark.copy : mark.copy.substr(slash + 1);
  if (name.empty()) Refuse(file.path(), mark.copy);
  struct stat folder {};
  // A name of the file in the copy's folder: the copy is looked for beside it.
  if (::fstat(file.folder(), &folder) == 0 && folder.st_dev == status.st_dev &&
      folder.st_ino == mark.folder) {
    const std::string shown = file.ShownBeside(name);
    if (IsThere(file.folder(), name, file.path(), shown)) Refuse(file.path(), shown);
    return;
  }
  // A name elsewhere: the copy's folder is found by its path, and must be the one marked.
  if (slash == std::string::npos) Refuse(file.path(), mark.copy);
  const OpenFolder copy_folder =
      OpenFolderAt(AT_FDCWD, slash == 0 ? "/" : mark.copy.substr(0, slash), Links::DoNotFollow);
  if (!copy_folder->is_open() || !copy_folder->Status(folder) || folder.st_dev != status.st_dev ||
      folder.st_ino != mark.folder || IsThere(copy_folder->get(), name, file.path(), mark.copy)) {
    Refuse(file.path(), mark.copy);
  }
}

}  // namespace

bool RefuseInterruptedSave(const FileAt& file, int descriptor) {
  const std::string beside = RecoveryName(file.name());
  struct stat left {};
  if (::fstatat(file.folder(), beside.c_str(), &left, AT_SYMLINK_NOFOLLOW) == 0) {
    Refuse(file.path(), file.ShownBeside(beside));
  }
  if (descriptor < 0) return false;
  const std::optional<std::string> value = MarkValue(descriptor, file.path());
  if (!value) return false;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) ThrowFileError(FileStep::Recovery, file.path());
  const std::optional<Mark> mark = ReadMark(*value);
  if (!mark) {
    throw FileError(FileStep::Recovery, file.path(), EEXIST,
                    std::string("marked by an interrupted save (") + kRecoveryMark +
                        "), but the mark does not say where its recovery copy is; once the "
                        "file's bytes are right, remove the mark with setfattr -x " +
                        kRecoveryMark + " FILE");
  }
  RefuseWhileTheCopyIsThere(file, status, *mark);
  return true;
}

bool MarkInterruptedSave(int descriptor, const FileAt& file, const std::string& copy) {
  struct stat folder {};
  if (::fstat(file.folder(), &folder) != 0) return false;
  const std::string inode = std::to_string(folder.st_ino) + "\n";
  const std::string folder_path = file.FolderPath();
  const std::string whole =
      inode +
      (folder_path.empty() ? copy : folder_path + (folder_path.ends_with('/') ? "" : "/") + copy);
  if (::fsetxattr(descriptor, kRecoveryMark, whole.data(), whole.size(), 0) == 0) return true;
  // Too long for the room the file system gives attributes: the name alone still guards
  // the names of the file in the copy's folder.
  if (errno != E2BIG && errno != ENOSPC && errno != ERANGE) return false;
  const std::string short_form = inode + copy;
  return ::fsetxattr(descriptor, kRecoveryMark, short_form.data(), short_form.size(), 0) == 0;
}

void RemoveInterruptedSaveMark(int descriptor) { ::fremovexattr(descriptor, kRecoveryMark); }

}  // namespace mutatesto
