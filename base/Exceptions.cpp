// SPDX-License-Identifier: GPL-3.0-or-later
#include "Exceptions.h"

namespace mutatesto {

// The path is kept only as part of the message; a handler that needs it alone must know it
// already.
EFOpenError::EFOpenError(const std::string& path) : EStreamError("Cannot open file " + path) {}

EFCreateError::EFCreateError(const std::string& path)
    : EStreamError("Cannot create file " + path) {}

EWriteError::EWriteError() : EFilerError("Stream write error") {}

EOutOfMemory::EOutOfMemory() : Exception("Out of memory") {}

}  // namespace mutatesto
