// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileError.h"

#include <cerrno>
#include <utility>

namespace mutatesto {

// The base class gets its own copy of the path before path_ takes the string by move.
FileError::FileError(FileStep step, std::string path, int error_number, std::string detail,
                     std::string recovery_copy)
    : std::system_error(error_number, std::generic_category(), path),
      step_(step),
      path_(std::move(path)),
      detail_(std::move(detail)),
      recovery_copy_(std::move(recovery_copy)) {}

std::string FileError::Reason() const { return detail_.empty() ? code().message() : detail_; }

// Call it straight after the failed call: anything run in between may overwrite errno.
void ThrowFileError(FileStep step, const std::string& path) { throw FileError(step, path, errno); }

}  // namespace mutatesto
