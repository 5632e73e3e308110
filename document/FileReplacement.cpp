// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileReplacement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "DirectWrite.h"
#include "Exceptions.h"

namespace mutatesto {

namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinksFollowed = 40;

// The file that a save to path writes: symbolic links are followed to the file they name,
// which need not exist yet. Throws EFCreateError(path) for a loop of links.
std::string FollowSymbolicLinks(const std::string& path) {
  std::filesystem::path current = path;
  for (int followed = 0; followed <= kMaxLinksFollowed; ++followed) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error))) {
      return current.string();
    }
    const std::filesystem::path target = std::filesystem::read_symlink(current, error);
    if (error) throw EFCreateError(path);
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  throw EFCreateError(path);
}

std::string FolderOf(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

// A name in the folder of target that no file has now, hidden and telling whose it is.
std::string StagingName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = target.substr(slash == std::string::npos ? 0 : slash + 1);
  return folder + "." + name + ".mutatesto-" + std::to_string(::getpid()) + "-" +
         std::to_string(counter++);
}

// A new, empty file for the content in folder, with no name where the file system allows
// it, so that nothing is left behind if the process dies before the rename. A named one
// otherwise; its name goes to staging_name.
Descriptor CreateStagingFile(const std::string& target, std::string& staging_name) {
  Descriptor unnamed = OpenWithoutWaiting(FolderOf(target), O_TMPFILE | O_WRONLY, 0666);
  if (unnamed.is_open() || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
    return unnamed;
  }
  for (;;) {
    std::string name = StagingName(target);
    Descriptor named = OpenWithoutWaiting(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (named.is_open()) {
      staging_name = std::move(name);
      return named;
    }
    if (errno != EEXIST) return named;
  }
}

// Gives the staging file the owner, group and permission bits of the file it replaces.
bool TakeIdentity(int staging, const struct stat& existing) {
  struct stat staged {};
  if (::fstat(staging, &staged) != 0) return false;
  if ((staged.st_uid != existing.st_uid || staged.st_gid != existing.st_gid) &&
      ::fchown(staging, existing.st_uid, existing.st_gid) != 0) {
    return false;
  }
  // After fchown, which clears the set-user-ID and set-group-ID bits.
  return ::fchmod(staging, existing.st_mode & 07777) == 0;
}

// Makes sure count bytes can be written over the file in place before any is: the file-size
// limit allows them and the file system has set the blocks aside (a full disk or a quota
// fails here). File systems that cannot reserve ahead are written without it.
void ReserveRoom(int descriptor, std::size_t count) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      count > limit.rlim_cur) {
    throw EWriteError();
  }
  if (count == 0) return;
  int result;
  do {
    result = ::fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(count));
  } while (result != 0 && errno == EINTR);
  if (result != 0 && errno != EOPNOTSUPP && errno != ENOSYS) throw EWriteError();
}

bool FlushFolder(const std::string& folder) {
  const Descriptor descriptor = OpenWithoutWaiting(folder, O_RDONLY | O_DIRECTORY);
  if (!descriptor.is_open()) return false;
  // Some file systems cannot flush a folder and say so with EINVAL.
  return ::fsync(descriptor.get()) == 0 || errno == EINVAL;
}

}  // namespace

FileReplacement::FileReplacement(std::string path, std::string target)
    : path_(std::move(path)), target_(std::move(target)) {}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : path_(std::move(other.path_)),
      target_(std::move(other.target_)),
      existing_(std::move(other.existing_)),
      staging_(std::move(other.staging_)),
      staging_name_(std::exchange(other.staging_name_, {})) {}

FileReplacement::~FileReplacement() {
  if (!staging_name_.empty()) ::unlink(staging_name_.c_str());
}

FileReplacement FileReplacement::Begin(const std::string& path) {
  if (path.empty()) throw EFCreateError(path);
  FileReplacement replacement(path, FollowSymbolicLinks(path));
  // Opening for writing, without cutting, is what tells a read-only file.
  replacement.existing_ = OpenWithoutWaiting(replacement.target_, O_WRONLY);
  if (!replacement.existing_.is_open()) {
    if (errno != ENOENT || !replacement.StageBeside(nullptr)) throw EFCreateError(path);
    return replacement;
  }
  const int existing = replacement.existing_.get();
  struct stat info {};
  if (!LockWithoutWaiting(existing, LOCK_EX) || ::fstat(existing, &info) != 0) {
    throw EFCreateError(path);
  }
  if (S_ISREG(info.st_mode) && info.st_nlink == 1) {
    // When this fails the file is written in place.
    (void)replacement.StageBeside(&info);
  }
  return replacement;
}

bool FileReplacement::StageBeside(const struct stat* existing) {
  staging_ = CreateStagingFile(target_, staging_name_);
  const bool staged = staging_.is_open() &&
                      (existing == nullptr || TakeIdentity(staging_.get(), *existing)) &&
                      LockWithoutWaiting(staging_.get(), LOCK_EX);
  if (!staged) {
    staging_.Close();
    if (!staging_name_.empty()) ::unlink(std::exchange(staging_name_, {}).c_str());
  }
  return staged;
}

void FileReplacement::Write(std::string_view bytes) {
  if (!staging_.is_open()) {
    WriteInPlace(bytes);
  } else if (!WriteAllPastTheCache(staging_.get(), bytes)) {
    throw EWriteError();
  }
}

void FileReplacement::WriteInPlace(std::string_view bytes) {
  const int descriptor = existing_.get();
  if (!IsRegularFile(descriptor)) {
    if (!WriteAll(descriptor, bytes)) throw EWriteError();
    return;
  }
  ReserveRoom(descriptor, bytes.size());
  if (!WriteAll(descriptor, bytes) ||
      ::ftruncate(descriptor, static_cast<off_t>(bytes.size())) != 0) {
    throw EWriteError();
  }
}

void FileReplacement::Commit() {
  if (!staging_.is_open()) {
    const int descriptor = existing_.get();
    if (IsRegularFile(descriptor) && ::fsync(descriptor) != 0) throw EWriteError();
    if (!existing_.Close()) throw EWriteError();
    return;
  }
  if (::fsync(staging_.get()) != 0) throw EWriteError();
  RenameOverTarget();
  if (!FlushFolder(FolderOf(target_)) || !staging_.Close()) throw EWriteError();
  existing_.Close();
}

void FileReplacement::RenameOverTarget() {
  if (staging_name_.empty()) {
    // An unnamed file gets a name only now, for the moment until the rename.
    const std::string self = "/proc/self/fd/" + std::to_string(staging_.get());
    for (;;) {
      std::string name = StagingName(target_);
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        staging_name_ = std::move(name);
        break;
      }
      if (errno != EEXIST) throw EWriteError();
    }
  }
  if (::rename(staging_name_.c_str(), target_.c_str()) != 0) throw EWriteError();
  staging_name_.clear();
}

}  // namespace mutatesto
