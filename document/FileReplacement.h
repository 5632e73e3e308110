// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a whole new content over a file, so that a failure at any moment leaves the file
// as it was (POSIX, Linux).
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "PosixFile.h"

namespace mutatesto {

// One save: Begin, Write, Commit. Until Commit returns, the file at the path keeps its
// former content, whatever fails and even when the process is killed.
//
// The new content goes into a file of its own in the same folder, is flushed to the disk and
// then renamed over the name, so the name shows the old bytes or the new ones, never a mix.
// That file takes the permission bits, owner and group of the one it replaces. Where a
// rename would change what the file is, the content is written in place instead, after
// reserving room for all of it, so that a full disk, a quota or a file-size limit fails
// before the first byte changes: a file with more than one name (hard links), one whose
// owner or group this process cannot give to a new file, one in a folder where no new file
// can be made, and anything that is not a regular file (a device, a named pipe).
//
// A symbolic link stays a link: the file it names gets the text. The file is held under an
// exclusive flock lock from Begin on, so another copy of the program can neither read nor
// write it meanwhile. A new file gets read and write rights for everyone, less the umask.
class FileReplacement final {
 public:
  // Throws EFCreateError(path) when the file cannot be written: it is read-only, a folder, a
  // named pipe with no reader, locked by another copy of the program, in a missing folder,
  // or a new file in a folder where no file can be created.
  [[nodiscard]] static FileReplacement Begin(const std::string& path);

  FileReplacement(FileReplacement&& other) noexcept;
  FileReplacement& operator=(FileReplacement&&) = delete;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  // Abandons a replacement that was not committed; no file is left behind.
  ~FileReplacement();

  // Writes the whole new content. Throws EWriteError (a full disk, a quota, the file-size
  // limit, an I/O error); the file at the path is still as it was, except for a device or a
  // named pipe, where what was written is gone.
  void Write(std::string_view bytes);

  // Flushes the new content to the disk and makes it the file's: rename, then a flush of the
  // folder. Throws EWriteError when a step fails; before the rename the file is as it was.
  void Commit();

 private:
  FileReplacement(std::string path, std::string target);

  // Makes the file of the new content in the target's folder, with the identity of the
  // existing file when there is one. False when that cannot be done.
  [[nodiscard]] bool StageBeside(const struct stat* existing);
  void WriteInPlace(std::string_view bytes);
  void RenameOverTarget();

  std::string path_;    // as the user gave it, for messages
  std::string target_;  // the file that takes the text, symbolic links followed
  Descriptor existing_;
  Descriptor staging_;        // not open when writing in place
  std::string staging_name_;  // a named staging file to remove when the save fails
};

}  // namespace mutatesto
