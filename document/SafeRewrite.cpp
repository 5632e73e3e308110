// SPDX-License-Identifier: GPL-3.0-or-later
#include "SafeRewrite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "DirectWrite.h"
#include "FileError.h"
#include "FileIdentity.h"
#include "FolderFlush.h"
#include "InterruptedSave.h"
#include "SaveNames.h"
#include "SourceFile.h"

namespace mutatesto {

namespace {

constexpr char kChangedMeanwhile[] = "changed by another program while it was processed";

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the named staged file `staged` in `folder` that a killed save of the same file
// left: nobody holds its lock. Throws FileError (Lock) when a save that is still running
// holds it.
void RemoveStaleStagedFile(int folder, const std::string& staged, const std::string& path) {
  const Descriptor stale = OpenWithoutWaiting(folder, staged, O_RDONLY | O_NOFOLLOW);
  if (!stale.is_open()) return;
  if (!stale.LockWithoutWaiting(LOCK_EX)) throw FileError(FileStep::Lock, path, EWOULDBLOCK);
  struct stat opened {};
  struct stat named {};
  if (stale.Status(opened) && S_ISREG(opened.st_mode) &&
      ::fstatat(folder, staged.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      SameFile(opened, named)) {
    ::unlinkat(folder, staged.c_str(), 0);
  }
}

// Makes sure count bytes can be written over the file in place before any is: the file-size
// limit allows them and the file system has set the blocks aside (a full disk or a quota
// fails here). File systems that cannot reserve ahead are written without it.
void ReserveRoom(const Descriptor& file, std::uint64_t count, const std::string& path) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      count > limit.rlim_cur) {
    throw FileError(FileStep::Write, path, EFBIG);
  }
  if (!file.Reserve(count)) ThrowFileError(FileStep::Write, path);
}

bool Unsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

std::atomic<bool> unnamed_files_refused{false};

// An unnamed file in the folder open as `folder` (O_TMPFILE); not open where the file
// system cannot make one or the folder takes no new file (errno tells).
Descriptor UnnamedFileIn(int folder, int flags, mode_t mode) {
  if (unnamed_files_refused.load(std::memory_order_relaxed)) {
    errno = EOPNOTSUPP;
    return Descriptor();
  }
  return OpenWithoutWaiting(folder, ".", O_TMPFILE | flags, mode);
}

// Gives the unnamed file open as `file` the name `name` in `folder`.
bool NameUnnamedFile(int file, int folder, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(file);
  return ::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Renames `from` to `to` in `folder`, never over a file named `to` (then false, EEXIST);
// where the file system cannot promise that (EINVAL), with a plain rename. renameat2
// follows no link in the place of either name.
bool RenameWithoutReplacing(int folder, const std::string& from, const std::string& to) {
  if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL) return false;
  return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0;
}

}  // namespace

void RefuseUnnamedFilesForTesting(bool refuse) {
  unnamed_files_refused.store(refuse, std::memory_order_relaxed);
}

SafeRewrite::SafeRewrite(FileAt file) : file_(std::move(file)) {}

SafeRewrite::SafeRewrite(SafeRewrite&& other) noexcept
    : file_(std::move(other.file_)),
      way_(other.way_),
      exists_(other.exists_),
      existing_(std::move(other.existing_)),
      readable_(std::move(other.readable_)),
      check_unchanged_(other.check_unchanged_),
      status_(other.status_),
      held_(std::move(other.held_)),
      held_in_memory_(std::move(other.held_in_memory_)),
      held_beside_(other.held_beside_),
      staged_name_(std::exchange(other.staged_name_, {})),
      recovery_name_(std::exchange(other.recovery_name_, {})),
      marked_(std::exchange(other.marked_, false)),
      stale_mark_(other.stale_mark_),
      size_(other.size_) {}

SafeRewrite::~SafeRewrite() {
  // A recovery copy, and the mark that names it, are never removed here: the copy may hold
  // the only whole copy of the old bytes.
  if (!staged_name_.empty()) ::unlinkat(file_.folder(), staged_name_.c_str(), 0);
}

SafeRewrite SafeRewrite::Begin(const FileAt& file) {
  const std::string& path = file.path();
  SafeRewrite rewrite(file);
  // Opening for writing, without cutting, is what tells a read-only file; a named pipe with
  // no reader fails here rather than blocking.
  rewrite.existing_ = file.Open(O_WRONLY);
  if (!rewrite.existing_.is_open()) {
    if (errno != ENOENT) ThrowFileError(FileStep::Open, path);
    rewrite.Prepare();
    return rewrite;
  }
  if (!rewrite.existing_.LockWithoutWaiting(LOCK_EX)) {
    throw FileError(FileStep::Lock, path, EWOULDBLOCK);
  }
  if (!rewrite.existing_.Status(rewrite.status_)) ThrowFileError(FileStep::Open, path);
  rewrite.exists_ = true;
  if (S_ISREG(rewrite.status_.st_mode)) {
    // For the recovery copy of a write in place; a file that cannot be read has none.
    rewrite.readable_ = file.Open(O_RDONLY);
    struct stat readable {};
    if (rewrite.readable_.is_open() &&
        (!rewrite.readable_.Status(readable) || !SameFile(readable, rewrite.status_))) {
      rewrite.readable_.Close();
    }
  }
  rewrite.Prepare();
  return rewrite;
}

SafeRewrite SafeRewrite::Begin(const SourceFile& source) {
  if (source.lock() != SourceFile::Lock::Exclusive) {
    throw std::logic_error("a save over a file read needs its exclusive lock");
  }
  SafeRewrite rewrite(source.file());
  // The same open file as the source's descriptor, and so the same lock, for as long as
  // the rewrite lasts.
  rewrite.readable_ = Descriptor::Duplicate(source.descriptor_.get());
  if (!rewrite.readable_.is_open()) ThrowFileError(FileStep::Open, source.path());
  rewrite.status_ = source.status();
  // Read when the source was opened, under the same lock.
  rewrite.stale_mark_ = source.stale_mark_;
  rewrite.exists_ = true;
  rewrite.check_unchanged_ = true;
  rewrite.existing_ = source.file().Open(O_WRONLY);
  if (!rewrite.existing_.is_open()) ThrowFileError(FileStep::Open, source.path());
  struct stat opened {};
  if (!rewrite.existing_.Status(opened)) {
    ThrowFileError(FileStep::Open, source.path());
  }
  if (!SameFile(opened, rewrite.status_)) {
    throw FileError(FileStep::ChangedMeanwhile, source.path(), 0, kChangedMeanwhile);
  }
  rewrite.Prepare();
  return rewrite;
}

void SafeRewrite::Prepare() {
  if (exists_ && !S_ISREG(status_.st_mode)) {
    way_ = Way::Stream;
    return;
  }
  // A mark left without its copy goes with the write (its ctime would tell a change now). A
  // save over a file read found the mark when the file was opened, under the lock it still
  // holds: only the name beside the file is looked at again.
  const bool mark_read = check_unchanged_;
  stale_mark_ =
      RefuseInterruptedSave(file_, exists_ && !mark_read ? existing_.get() : -1) || stale_mark_;
  RemoveStaleStagedFile(file_.folder(), StagedName(file_.name()), file_.path());
  RemoveStaleStagedFile(file_.folder(), StagedRecoveryName(file_.name()), file_.path());
  HoldBeside();
  if (!exists_) {
    if (!held_.is_open()) ThrowFileError(FileStep::Stage, file_.path());
    way_ = Way::Rename;
    return;
  }
  // Whether the file's identity can be given is found at Commit, once, after the last
  // write (which would take set-user-ID bits and file capabilities away again); where it
  // cannot, the content held here is written in place.
  if (held_.is_open() && status_.st_nlink == 1) {
    way_ = Way::Rename;
    return;
  }
  way_ = Way::InPlace;
  if (!held_.is_open()) HoldElsewhere();
}

void SafeRewrite::HoldBeside() {
  // A new file gets the usual rights; a file that replaces another is private to this
  // process until it has that file's identity.
  const mode_t mode = exists_ ? 0600 : 0666;
  held_ = UnnamedFileIn(file_.folder(), O_RDWR, mode);
  if (!held_.is_open() && Unsupported(errno)) {
    std::string name = StagedName(file_.name());
    held_ = OpenWithoutWaiting(file_.folder(), name, O_RDWR | O_CREAT | O_EXCL, mode);
    if (held_.is_open()) staged_name_ = std::move(name);
  }
  if (!held_.is_open()) return;
  if (!held_.LockWithoutWaiting(LOCK_EX)) {
    const int error = errno;
    held_.Close();
    if (!staged_name_.empty())
      ::unlinkat(file_.folder(), std::exchange(staged_name_, {}).c_str(), 0);
    errno = error;
    return;
  }
  held_beside_ = true;
}

void SafeRewrite::HoldElsewhere() {
  const char* folder = std::getenv("TMPDIR");
  held_ = OpenWithoutWaiting(folder != nullptr && *folder != '\0' ? folder : "/tmp",
                             O_TMPFILE | O_RDWR, 0600);
  // Otherwise the content is held in memory.
}

void SafeRewrite::Append(std::string_view bytes) {
  if (way_ == Way::Stream) {
    if (!existing_.WriteAll(bytes)) ThrowFileError(FileStep::Write, file_.path());
    return;
  }
  if (held_.is_open()) {
    if (!WriteAllPastTheCache(held_, bytes)) ThrowFileError(FileStep::Write, file_.path());
  } else {
    held_in_memory_.append(bytes);
  }
  size_ += bytes.size();
}

void SafeRewrite::Commit() {
  OwedFolderFlush owed = CommitOwingFolderFlush();
  if (!owed.Pay()) ThrowFileError(FileStep::FinalFlush, file_.path());
}

OwedFolderFlush SafeRewrite::CommitOwingFolderFlush() {
  switch (way_) {
    case Way::Stream:
      if (!existing_.Close()) ThrowFileError(FileStep::Flush, file_.path());
      break;
    case Way::Rename:
      return CommitByRename();
    case Way::InPlace:
      CommitInPlace();
      break;
  }
  return {};
}

void SafeRewrite::CheckUnchanged() const {
  if (check_unchanged_ && !UnchangedSince(readable_, file_, status_)) {
    throw FileError(FileStep::ChangedMeanwhile, file_.path(), 0, kChangedMeanwhile);
  }
}

OwedFolderFlush SafeRewrite::CommitByRename() {
  // After the last write, which would take set-user-ID bits and file capabilities away.
  if (exists_ && !TakeIdentity(held_.get(), existing_.get(), status_)) {
    way_ = Way::InPlace;
    CommitInPlace();
    return {};
  }
  const int folder = file_.folder();
  if (!held_.Sync()) ThrowFileError(FileStep::Flush, file_.path());
  CheckUnchanged();
  NameStagedFile();
  // renameat follows no link in the place of either name.
  if (::renameat(folder, staged_name_.c_str(), folder, file_.name().c_str()) != 0) {
    ThrowFileError(FileStep::Rename, file_.path());
  }
  staged_name_.clear();
  // The file has its new bytes now, whatever comes next; its name is on the disk once the
  // folder is flushed after this.
  OwedFolderFlush owed = OwedFolderFlush::After(folder);
  if (!held_.Close()) ThrowFileError(FileStep::FinalFlush, file_.path());
  existing_.Close();
  readable_.Close();
  return owed;
}

// The unnamed file gets its name only now, for the instant until the rename.
void SafeRewrite::NameStagedFile() {
  if (!staged_name_.empty()) return;
  const std::string name = StagedName(file_.name());
  for (bool retried = false;; retried = true) {
    if (NameUnnamedFile(held_.get(), file_.folder(), name)) break;
    if (errno != EEXIST || retried) ThrowFileError(FileStep::Rename, file_.path());
    RemoveStaleStagedFile(file_.folder(), name, file_.path());
  }
  staged_name_ = name;
}

// Once the file's bytes are whole again (old or new) and flushed: the mark first (this
// save's, or one left by an earlier save whose copy is gone), then the copy.
void SafeRewrite::DropRecoveryCopy() {
  if (std::exchange(marked_, false) | std::exchange(stale_mark_, false)) {
    RemoveInterruptedSaveMark(existing_.get());
  }
  if (!recovery_name_.empty()) {
    ::unlinkat(file_.folder(), std::exchange(recovery_name_, {}).c_str(), 0);
  }
}

void SafeRewrite::CommitInPlace() {
  CheckUnchanged();
  // Before the room is reserved: a copy that does not fit fails before the file is touched.
  KeepRecoveryCopy();
  try {
    ReserveRoom(existing_, size_, file_.path());
  } catch (...) {
    DropRecoveryCopy();
    throw;
  }
  WriteHeldContentInPlace();
  const bool copied = !recovery_name_.empty();
  DropRecoveryCopy();
  if (copied) FlushFolder(file_.folder());
  held_.Close();
  readable_.Close();
  if (!existing_.Close()) ThrowFileError(FileStep::FinalFlush, file_.path());
}

// Where a file can be made beside the one written in place, the old bytes go there first,
// flushed, so that a kill in the middle of the write leaves them whole somewhere. The copy
// gets its name only once it is whole: a kill while it is made leaves no partial copy to be
// taken for the old bytes. Where the file system makes no unnamed file, the copy is filled
// under its staged name (StagedRecoveryName), which no run takes for a recovery copy and the
// next save removes, and renamed once whole. The file is marked as naming its copy before
// the copy has its name, so that whenever the copy is there, every name of the file is
// refused (where the file system takes the mark); a mark left without its copy refuses
// nothing.
void SafeRewrite::KeepRecoveryCopy() {
  if (!readable_.is_open()) return;
  const std::string name = RecoveryName(file_.name());
  const int folder = file_.folder();
  Descriptor copy = UnnamedFileIn(folder, O_WRONLY, 0600);
  const bool unnamed = copy.is_open() || !Unsupported(errno);
  if (unnamed && !copy.is_open()) {
    if (errno == EACCES || errno == EPERM || errno == EROFS) return;  // no file can be made
    ThrowFileError(FileStep::Recovery, file_.path());
  }
  marked_ = MarkInterruptedSave(existing_.get(), file_, name);
  const std::string staged = unnamed ? std::string() : StagedRecoveryName(file_.name());
  if (!unnamed) {
    copy = OpenWithoutWaiting(folder, staged, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (!copy.is_open()) {
      const int error = errno;
      DropRecoveryCopy();
      if (error == EACCES || error == EPERM || error == EROFS) return;
      throw FileError(FileStep::Recovery, file_.path(), error);
    }
  }
  // The mark reaches the disk before the copy has its name and before the first byte of
  // the file changes: a power cut cannot leave a half-written file without its mark.
  // A copy that another save made meanwhile is never renamed over.
  const bool kept = CopyFileBytes(readable_, copy, static_cast<std::uint64_t>(status_.st_size)) &&
                    copy.Sync() && (!marked_ || existing_.Sync()) &&
                    (unnamed ? NameUnnamedFile(copy.get(), folder, name)
                             : RenameWithoutReplacing(folder, staged, name));
  if (kept) recovery_name_ = name;
  if (!kept || !copy.Close() || !FlushFolder(folder)) {
    const int error = errno;
    if (!kept && !unnamed) ::unlinkat(folder, staged.c_str(), 0);
    DropRecoveryCopy();
    throw FileError(FileStep::Recovery, file_.path(), error);
  }
}

void SafeRewrite::WriteHeldContentInPlace() {
  const bool written = (held_.is_open() ? CopyFileBytes(held_, existing_, size_)
                                        : existing_.WriteAllAt(held_in_memory_, 0)) &&
                       existing_.Truncate(size_) && existing_.Sync();
  if (written) return;
  const int error = errno;
  if (recovery_name_.empty()) throw FileError(FileStep::Write, file_.path(), error);
  UndoFromRecoveryCopy();
  if (recovery_name_.empty()) throw FileError(FileStep::Write, file_.path(), error);
  const std::string copy = file_.ShownBeside(recovery_name_);
  throw FileError(FileStep::Write, file_.path(), error,
                  std::string(std::generic_category().message(error)) +
                      "; it may be part new and part old; its old bytes are whole in " + copy,
                  copy);
}

// Puts the old bytes back after a failed write in place; the recovery copy goes once they
// are flushed, and stays otherwise.
void SafeRewrite::UndoFromRecoveryCopy() {
  const Descriptor copy = OpenWithoutWaiting(file_.folder(), recovery_name_, O_RDONLY | O_NOFOLLOW);
  const auto old_size = static_cast<std::uint64_t>(status_.st_size);
  if (copy.is_open() && CopyFileBytes(copy, existing_, old_size) && existing_.Truncate(old_size) &&
      existing_.Sync()) {
    DropRecoveryCopy();
  }
}

}  // namespace mutatesto
