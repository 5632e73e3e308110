// SPDX-License-Identifier: GPL-3.0-or-later
// Real files for the tests: a scratch folder made per test and removed after it, and
// byte-exact writing and reading.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mutatesto::test {

// File names in a folder ("sub/name" inside a folder of it) and their bytes.
using Files = std::map<std::string, std::string>;

// A fresh folder under the system's temporary folder, open to every user (so that a test
// can run a program there as another user), removed with its content at the end, even
// after a test has taken away its own rights to it.
class ScratchFolder final {
 public:
  // Throws std::system_error when no folder can be made.
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  [[nodiscard]] const std::string& path() const { return path_; }
  // The path of `name` inside the folder; nothing is made.
  [[nodiscard]] std::string Path(std::string_view name) const;

  // Writes `bytes` to the file `name` inside the folder, replacing what it held, and
  // returns its path; makes the folders `name` leads through. Fails the test when it
  // cannot.
  std::string WriteFile(std::string_view name, std::string_view bytes) const;
  void WriteFiles(const Files& files) const;
  // Every file inside the folder and the folders in it, with the bytes it holds.
  [[nodiscard]] Files ReadFiles() const;

 private:
  std::string path_;
};

// Writes `bytes` to the file at `path`, replacing what it held; fails the test when it
// cannot.
void WriteFileBytes(const std::string& path, std::string_view bytes);

// The whole content of the file, byte for byte; fails the test when it cannot be opened.
[[nodiscard]] std::string ReadFileBytes(const std::string& path);

// Every name inside `folder`, sorted: shows that nothing was left behind or taken away.
[[nodiscard]] std::vector<std::string> NamesIn(const std::string& folder);

}  // namespace mutatesto::test
