// SPDX-License-Identifier: GPL-3.0-or-later
// Reading whole files and streams into memory, byte for byte (POSIX).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "PosixFile.h"

namespace mutatesto::batch {

// A file or stream that cannot be read; what() says why, without the file's name.
class FileError final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Opens the regular file at `path` for reading, under a shared flock lock (so another copy
// of the program cannot be writing it meanwhile), and tells its size. Throws FileError when
// the file is missing, unreadable, not a regular file, or locked by a copy of the program
// that is writing it.
[[nodiscard]] Descriptor OpenForReading(const std::string& path, std::size_t& size);

// Reads up to `capacity` bytes; 0 at the end. Throws FileError when the read fails.
[[nodiscard]] std::size_t ReadSome(int descriptor, char* buffer, std::size_t capacity);

// The whole content of the regular file at `path`, zero bytes included, read under a shared
// flock lock that is released before returning (so another copy of the program cannot be
// writing it meanwhile). The string has room for a quarter more, for a pass to grow the text
// in place. Throws FileError when the file is missing, unreadable, not a regular file,
// locked by a copy of the program that is writing it, or a read fails.
[[nodiscard]] std::string ReadWholeFile(const std::string& path);

// Whether the file open as `descriptor` holds `bytes` at `offset`; false also when it cannot
// be read there.
[[nodiscard]] bool FileHoldsAt(int descriptor, std::uint64_t offset, std::string_view bytes);

// Whether the file at `path` holds exactly `bytes`; false also when it cannot be read.
[[nodiscard]] bool FileHolds(const std::string& path, std::string_view bytes);

// Everything that is left to read from `descriptor` (a file, a pipe, a terminal) up to its
// end. Throws FileError when a read fails.
[[nodiscard]] std::string ReadToEnd(int descriptor);

// The whole content of whatever `path` names that can be read to its end, a named pipe
// or a process substitution included. Throws FileError as ReadWholeFile does.
[[nodiscard]] std::string ReadAnyFile(const std::string& path);

}  // namespace mutatesto::batch
