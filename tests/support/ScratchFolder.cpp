// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScratchFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace mutatesto::test {

namespace fs = std::filesystem;

// Makes a uniquely named folder for each object and removes it when the object goes. The
// constructor sets path_ once, and the other methods build their paths from it. Writing goes
// through Path and WriteFile to WriteFileBytes, and ReadFiles collects its map through
// ReadFileBytes. A failed write or open is reported as a non-fatal GoogleTest failure, so the
// calling test runs on; only a folder that cannot be made throws from the constructor.
ScratchFolder::ScratchFolder() {
  std::string pattern = (fs::temp_directory_path() / "mutatesto-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "cannot make a folder " + pattern);
  }
  path_ = pattern;
  fs::permissions(path_, fs::perms::all);
}

// Both calls take an error code instead of throwing, since an exception leaving a destructor would
// end the program.
ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // A test may have made its folder read-only; its owner takes the rights back to clean up.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string ScratchFolder::Path(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

std::string ScratchFolder::WriteFile(std::string_view name, std::string_view bytes) const {
  std::string file_path = Path(name);
  std::error_code error;
  // Folders that already exist are no error here, so writing several files to one folder works.
  fs::create_directories(fs::path(file_path).parent_path(), error);
  EXPECT_FALSE(error) << "cannot make the folder of " << file_path;
  WriteFileBytes(file_path, bytes);
  return file_path;
}

void ScratchFolder::WriteFiles(const Files& files) const {
  for (const auto& [name, bytes] : files) WriteFile(name, bytes);
}

Files ScratchFolder::ReadFiles() const {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(path_)) {
    // Only files are listed, so an empty folder leaves no trace in the result.
    if (entry.is_directory()) continue;
    files[entry.path().lexically_relative(path_).string()] = ReadFileBytes(entry.path().string());
  }
  return files;
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(out.good()) << "cannot write " << path;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.is_open()) << "cannot read " << path;
  // In one piece: a byte at a time takes minutes for a large file in the sanitizer build.
  std::ostringstream bytes;
  // An empty file sets the fail bit of `bytes`, as nothing was inserted, but its string is still
  // the right, empty one.
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives names in no particular order; sorting makes the list comparable
  // with a fixed one.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace mutatesto::test
