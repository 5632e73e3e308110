// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the files to run over, read from a list (--files0-from).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace mutatesto::batch {

// A list that cannot be used, with the reason in words.
class FileListError final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The names in `list`, separated by zero bytes, as find -print0 writes them (a last zero
// byte or none); standard input when `list` is "-". Throws FileListError when the list
// cannot be read, holds an empty name, or, read from standard input, names it ("-").
[[nodiscard]] std::vector<std::string> ReadFileList(const std::string& list);

}  // namespace mutatesto::batch
