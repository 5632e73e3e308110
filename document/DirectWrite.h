// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a large content to a new file straight to the disk, past the page cache (Linux).
#pragma once

#include <string_view>

#include "PosixFile.h"

namespace mutatesto {

// Writes all the bytes at the current position, as Descriptor::WriteAll does. A large content is
// sent to the disk directly (O_DIRECT) in aligned pieces copied through a small buffer, and only
// its last partial block through the page cache: the cache need not first take a copy of
// the whole text in fresh memory, which on a virtual machine costs more than the disk.
// Where the file system refuses direct writes, or the position is not aligned, every byte
// goes through the cache. The file still needs an fsync to be on the disk. False when a
// write fails (errno tells); the bytes written before stay.
[[nodiscard]] bool WriteAllPastTheCache(const Descriptor& file, std::string_view bytes);

}  // namespace mutatesto
