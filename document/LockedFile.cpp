// SPDX-License-Identifier: GPL-3.0-or-later
#include "LockedFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <utility>

#include "Exceptions.h"

namespace mutatesto {

LockedFile::LockedFile(Descriptor descriptor, std::string path)
    : descriptor_(std::move(descriptor)), path_(std::move(path)) {}

LockedFile LockedFile::OpenToRead(const std::string& path) {
  Descriptor descriptor = OpenWithoutWaiting(path, O_RDONLY);
  // Opening a folder for reading succeeds on Linux, and a pipe or a device has no length
  // to read up to: only regular files are documents.
  if (!descriptor.is_open() || !IsRegularFile(descriptor.get()) ||
      !LockWithoutWaiting(descriptor.get(), LOCK_SH)) {
    throw EFOpenError(path);
  }
  return {std::move(descriptor), path};
}

std::int64_t LockedFile::Length() const {
  struct stat info {};
  if (::fstat(descriptor_.get(), &info) != 0) {
    throw EFOpenError(path_);
  }
  return info.st_size;
}

void LockedFile::ReadExactly(char* buffer, std::size_t count) {
  if (!mutatesto::ReadExactly(descriptor_.get(), buffer, count)) {
    throw EFOpenError(path_);
  }
}

}  // namespace mutatesto
