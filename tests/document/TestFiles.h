// SPDX-License-Identifier: GPL-3.0-or-later
// Real files for the document tests: a temporary folder and byte-exact reading.
#pragma once

#include <string>
#include <string_view>

#include "CharacterSet.h"

namespace mutatesto {

// UTF-8, for the file tests in which the character set plays no part.
[[nodiscard]] const CharacterSet& Utf8Text();

// A fresh folder under the system's temporary folder, removed with its content at the end.
class TempFolder final {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The path of name inside the folder; nothing is created.
  [[nodiscard]] std::string Path(std::string_view name) const;
  // Writes bytes to the file name inside the folder and returns its path.
  std::string WriteFile(std::string_view name, std::string_view bytes) const;
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The whole content of the file, byte for byte; fails the test when it cannot be read.
[[nodiscard]] std::string ReadFileBytes(const std::string& path);

// How many file descriptors this process has open.
[[nodiscard]] int OpenDescriptorCount();

}  // namespace mutatesto
