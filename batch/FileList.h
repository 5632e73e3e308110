// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the files to run over, read from a list (--files0-from).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "NamePool.h"

namespace mutatesto::batch {

// A list that cannot be used, with the reason in words.
class FileListError final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The most bytes a list of names may hold: far more names than any folder tree holds. An
// endless stream stops here.
inline constexpr std::size_t kMostListBytes = std::size_t{256} << 20;

// The names in `list`, separated by zero bytes, as find -print0 writes them (a last zero
// byte or none); standard input when `list` is "-". Read a piece at a time into the pool,
// so that the names cost the list's own bytes. Throws FileListError when the list cannot
// be read, holds more than kMostListBytes ("LIST: list of names over 256 MiB"), or, once it
// is read whole, holds an empty name or, read from standard input, names it ("-").
[[nodiscard]] NamePool ReadFileList(const std::string& list);

}  // namespace mutatesto::batch
