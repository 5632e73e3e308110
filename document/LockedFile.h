// SPDX-License-Identifier: GPL-3.0-or-later
// A file held open for reading under a shared advisory lock, for one load (POSIX, flock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "PosixFile.h"

namespace mutatesto {

// One open descriptor with its shared flock lock, released and closed when the object goes
// away. The locks keep two copies of the program apart: a file being read can be read by
// another copy but not written. Other programs that do not take flock locks are not held back.
class LockedFile final {
 public:
  // Opens an existing regular file for reading under a shared lock, without waiting for it.
  // Throws EFOpenError(path) when the file is missing, not a regular file (a folder, a pipe,
  // a device), not readable, or locked for writing by another copy.
  [[nodiscard]] static LockedFile OpenToRead(const std::string& path);

  // The file's length in bytes as the file system reports it.
  [[nodiscard]] std::int64_t Length() const;

  // Fills buffer with the next count bytes. Throws EFOpenError(path) when the read fails or
  // the file ends first, so a failed read never passes for a shorter file.
  void ReadExactly(char* buffer, std::size_t count);

 private:
  LockedFile(Descriptor descriptor, std::string path);

  Descriptor descriptor_;
  std::string path_;
};

}  // namespace mutatesto
