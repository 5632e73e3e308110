// SPDX-License-Identifier: GPL-3.0-or-later
// The one reader of both programs: a file read whole or in pieces under a flock lock, with
// what it was when it was opened, and byte streams (pipes, standard input) read to their end.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "FileAt.h"
#include "PosixFile.h"

namespace mutatesto {

// A regular file open for reading under a flock lock that lasts as long as the object.
// A shared lock keeps other copies of the program from writing the file meanwhile; an
// exclusive one also from reading it, and is what a save from this file needs (see
// SafeRewrite::Begin(const SourceFile&)). Every failure is a FileError with the path.
class SourceFile final {
 public:
  enum class Lock { Shared, Exclusive };

  // Opens an existing regular file and takes the lock without waiting. Throws FileError:
  // Open when the file is missing, unreadable or no regular file (a folder, a pipe, a
  // device), or a symbolic link where `file` does not follow links; Lock when another copy
  // of the program holds a lock that excludes this one; Recovery when a killed write in
  // place left it part new and part old, under this name or another, and its recovery
  // copy is still there (RefuseInterruptedSave), which no read for a run or a save may
  // take.
  [[nodiscard]] static SourceFile Open(const FileAt& file, Lock lock);

  [[nodiscard]] const FileAt& file() const { return file_; }
  [[nodiscard]] const std::string& path() const { return file_.path(); }
  // What the file was when it was opened: its size, times, device and inode.
  [[nodiscard]] const struct stat& status() const { return status_; }
  [[nodiscard]] std::uint64_t Size() const { return static_cast<std::uint64_t>(status_.st_size); }
  [[nodiscard]] Lock lock() const { return lock_; }

  // Reads up to `capacity` bytes from the current position; 0 at the end. Throws FileError
  // (Read) when the read fails.
  [[nodiscard]] std::size_t ReadSome(char* buffer, std::size_t capacity);

  // Reads up to `capacity` bytes at `offset`, the position left where it is; 0 past the
  // end. Throws FileError (Read) when the read fails.
  [[nodiscard]] std::size_t ReadSomeAt(char* buffer, std::size_t capacity,
                                       std::uint64_t offset) const;

  // Everything from the current position to the end, zero bytes included, with room for
  // `growth` more bytes. Throws FileError (Read); std::bad_alloc when memory runs out.
  [[nodiscard]] std::string ReadRest(std::size_t growth = 0);

  // Whether the file is still what was read: the same size, modification and change
  // times, and its name in its folder still leads to it. False once another program wrote
  // or replaced it.
  [[nodiscard]] bool Unchanged() const;

 private:
  // A save over this file takes its descriptor, and so its lock, and what was found of its
  // mark when it was opened.
  friend class SafeRewrite;

  SourceFile(Descriptor descriptor, FileAt file, Lock lock, const struct stat& status,
             bool stale_mark);

  Descriptor descriptor_;
  FileAt file_;
  Lock lock_;
  struct stat status_ {};
  // The file carries the mark of an interrupted save whose recovery copy is gone, found
  // under the lock (RefuseInterruptedSave).
  bool stale_mark_ = false;
};

// Whether the file open as `file`, of which `then` was taken, is still what it was: the
// same size, modification and change times, and `name` still leads to it.
[[nodiscard]] bool UnchangedSince(const Descriptor& file, const FileAt& name,
                                  const struct stat& then);

// Everything left to read from `stream` (a file, a pipe, a terminal; standard input through
// Descriptor::Duplicate) up to its end. Throws FileError (Read, with `path` as the name)
// when a read fails, and when the stream holds more than `most` bytes (EFBIG), so that an
// endless one cannot fill the memory.
[[nodiscard]] std::string ReadToEnd(const Descriptor& stream, const std::string& path,
                                    std::size_t most = std::numeric_limits<std::size_t>::max());

// Opens whatever `path` names that can be read to its end, a named pipe or a process
// substitution included: the system follows the path, as only it can follow /dev/fd/N to
// a pipe. For a stream read once, never for a file that is written. Throws FileError
// (Open) when it cannot be opened or is a folder.
[[nodiscard]] Descriptor OpenAnyFile(const std::string& path);

// ReadToEnd over what OpenAnyFile(path) opens. Throws FileError: Open as OpenAnyFile, Read
// as ReadToEnd.
[[nodiscard]] std::string ReadAnyFile(const std::string& path,
                                      std::size_t most = std::numeric_limits<std::size_t>::max());

}  // namespace mutatesto
