// SPDX-License-Identifier: GPL-3.0-or-later
// The one writing transaction of both programs: a whole new content over a file, so that a
// failure at any moment, a kill included, leaves the old bytes or the whole new ones
// (POSIX, Linux).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "FileAt.h"
#include "FolderFlush.h"
#include "PosixFile.h"

namespace mutatesto {

class SourceFile;

// One save: Begin, Append as many pieces as the content has, Commit. Until Commit has
// flushed the new content, the file at the path keeps its old bytes.
//
// Where the file can be replaced by a rename, the content goes into an unnamed file in the
// same folder, private to this process; Commit gives it the file's whole identity (owner,
// group, permission bits, ACLs, extended attributes; see TakeIdentity), flushes it, names
// it (StagedName) and renames it over the file. Where a rename would change what the file is (more
// names than one, an owner or attribute this process cannot give, a folder where no file can be
// made), the content is first held whole (in an unnamed file beside it, else in $TMPDIR,
// else in memory) and Commit writes it over the file in place: it reserves room for all of
// it, so that a full disk, a quota or the file-size limit fails before the first byte
// changes, and, where a file can be made beside it, keeps a flushed copy of the old bytes
// (RecoveryName) until the new ones are flushed, the file marked meanwhile as naming that
// copy (MarkInterruptedSave) where its file system takes the mark. After the write: flush,
// remove the mark, remove the copy. A device or a named pipe takes the pieces as they
// come.
//
// Every step, on the file and on the files made beside it, acts relative to the folder the
// FileAt holds open: the file is opened there (never through a link in its place where the
// FileAt follows none), and the staged file and the recovery copy are made, named, renamed
// and removed there, so that no folder on the way is looked up again. A symbolic link that
// FileAt::FromPath followed stays a link: the file it names gets the content. The file is
// held under an exclusive flock lock from Begin on. Where the file system makes no unnamed
// file, the content is held under StagedName and the recovery copy is filled under
// StagedRecoveryName and renamed once whole. A named staged file or staged copy that a killed
// save left is removed by the next save of the same file; a recovery copy never is: a save that
// finds one beside the name, or finds the file marked while its copy is there, refuses the
// file (RefuseInterruptedSave), and removes a mark whose copy is gone. Every failure is a
// FileError with the FileAt's path.
class SafeRewrite final {
 public:
  // Starts a save to `file`, which need not exist: a new file gets read and write rights
  // for everyone less the umask. Throws FileError: Open (read-only, a folder, a link where
  // `file` follows none), Lock (another copy of the program holds it), Recovery (a recovery
  // copy is left from an interrupted save, beside this name or, by the file's mark, another
  // of its names), Stage (no file can be made for the content of a new file).
  [[nodiscard]] static SafeRewrite Begin(const FileAt& file);

  // Starts a save over the file that `source` read, under the exclusive lock it holds,
  // which the rewrite keeps from now on. Commit refuses (FileError, ChangedMeanwhile)
  // when the file changed or was replaced since it was opened. Throws as Begin(file), and
  // ChangedMeanwhile when the name no longer leads to the file that was read.
  [[nodiscard]] static SafeRewrite Begin(const SourceFile& source);

  SafeRewrite(SafeRewrite&& other) noexcept;
  SafeRewrite& operator=(SafeRewrite&&) = delete;
  SafeRewrite(const SafeRewrite&) = delete;
  SafeRewrite& operator=(const SafeRewrite&) = delete;
  // Abandons a rewrite that was not committed; the file keeps its bytes and no file
  // is left behind.
  ~SafeRewrite();

  // Adds the next bytes of the new content. Throws FileError (Write: a full disk, a quota,
  // the file-size limit, an I/O error); the file is still as it was, except for a device or
  // a named pipe, where what was written is gone. std::bad_alloc when content held in
  // memory does not fit.
  void Append(std::string_view bytes);

  // Makes the content the file's, flushed to the disk. Throws FileError: ChangedMeanwhile,
  // Write, Flush, Rename or Recovery; the file then holds its old bytes, except after a failed
  // write in place that could not be undone, when the recovery copy holds them, whole, and the
  // failure names it (FileError::recovery_copy; the file keeps its mark). FinalFlush when the
  // last flush fails (the folder after the rename, or the file's close after a write in
  // place): the file then holds the new bytes, which may not be on the disk yet.
  void Commit();

  // Commit, but where the file is renamed, the flush of its folder is left owed, for the
  // caller to pay (OwedFolderFlush::Pay) before it tells that the file is saved: its new
  // bytes are on the disk, its name may not be yet. A failed Pay is this save's FinalFlush.
  // Throws as Commit, FinalFlush only for a flush other than the folder's.
  [[nodiscard]] OwedFolderFlush CommitOwingFolderFlush();

 private:
  enum class Way { Rename, InPlace, Stream };

  explicit SafeRewrite(FileAt file);
  void Prepare();
  void HoldBeside();
  void HoldElsewhere();
  OwedFolderFlush CommitByRename();
  void CommitInPlace();
  void CheckUnchanged() const;
  void NameStagedFile();
  void KeepRecoveryCopy();
  void DropRecoveryCopy();
  void WriteHeldContentInPlace();
  void UndoFromRecoveryCopy();

  FileAt file_;  // the file that takes the content, in the folder where all is done
  Way way_ = Way::Rename;
  bool exists_ = false;
  Descriptor existing_;  // the file, open for writing
  Descriptor readable_;  // the file open for reading, to copy its old bytes; may be closed
  bool check_unchanged_ = false;
  struct stat status_ {};  // the file when it was read or opened
  Descriptor held_;        // the file that takes the content; not open when in memory
  std::string held_in_memory_;
  bool held_beside_ = false;   // held_ is in the file's folder
  std::string staged_name_;    // the name held_ has in the folder, while it has one
  std::string recovery_name_;  // the recovery copy's name in the folder, while there is one
  bool marked_ = false;        // the file carries the mark that names the copy
  bool stale_mark_ = false;    // the file carries a mark whose copy is gone
  std::uint64_t size_ = 0;
};

// For tests only: while `refuse` is set, every save of this process acts as on a file system
// that makes no unnamed file (O_TMPFILE), as NFS and some FUSE file systems: each file it
// makes beside the one it saves has a name from the start.
void RefuseUnnamedFilesForTesting(bool refuse);

}  // namespace mutatesto
