// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileList.h"

#include <unistd.h>

#include "FileError.h"
#include "FileJob.h"
#include "SourceFile.h"

namespace mutatesto::batch {
namespace {

// Far more names than any folder tree holds; an endless stream stops here.
constexpr std::size_t kMostListBytes = std::size_t{1} << 30;

}  // namespace

std::vector<std::string> ReadFileList(const std::string& list) {
  const bool from_standard_input = list == kStandardStreams;
  std::string names;
  try {
    names = from_standard_input ? ReadToEnd(STDIN_FILENO, "(standard input)", kMostListBytes)
                                : ReadAnyFile(list, kMostListBytes);
  } catch (const FileError& error) {
    throw FileListError(error.path() + ": " + error.Reason());
  }
  std::vector<std::string> files;
  const std::string shown = from_standard_input ? "(standard input)" : list;
  for (std::size_t start = 0; start < names.size();) {
    std::size_t end = names.find('\0', start);
    if (end == std::string::npos) end = names.size();
    if (end == start) {
      throw FileListError(shown + ": invalid zero-length file name at entry " +
                          std::to_string(files.size() + 1));
    }
    files.emplace_back(names, start, end - start);
    if (from_standard_input && files.back() == kStandardStreams) {
      throw FileListError("when reading file names from standard input, no file name of '-' allowed");
    }
    start = end + 1;
  }
  return files;
}

}  // namespace mutatesto::batch
