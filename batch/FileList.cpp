// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileList.h"

#include <unistd.h>

#include <optional>
#include <string_view>
#include <utility>

#include "FileError.h"
#include "FileJob.h"
#include "PosixFile.h"
#include "SourceFile.h"

namespace mutatesto::batch {
namespace {

constexpr std::size_t kReadPiece = std::size_t{1} << 20;

// The names of a list as its pieces come: a name may be cut between two pieces. Remembers
// the first fault of the list rather than stopping at it, so that a list over its limit is
// told as such whatever it holds.
class ListOfNames final {
 public:
  ListOfNames(std::string shown, bool from_standard_input)
      : shown_(std::move(shown)), from_standard_input_(from_standard_input) {}

  void Take(std::string_view piece) {
    for (std::size_t end; (end = piece.find('\0')) != std::string_view::npos;) {
      if (partial_.empty()) {
        Name(piece.substr(0, end));
      } else {
        partial_.append(piece.substr(0, end));
        Name(partial_);
        partial_.clear();
      }
      piece.remove_prefix(end + 1);
    }
    if (!fault_) partial_.append(piece);
  }

  // The names, once the list has ended.
  NamePool Finish() {
    if (!partial_.empty()) Name(std::exchange(partial_, {}));
    if (fault_) throw FileListError(*fault_);
    return std::move(names_);
  }

 private:
  void Name(std::string_view name) {
    ++entries_;
    if (fault_) return;
    if (name.empty()) {
      fault_ = shown_ + ": invalid zero-length file name at entry " + std::to_string(entries_);
    } else if (from_standard_input_ && name == kStandardStreams) {
      fault_ = "when reading file names from standard input, no file name of '-' allowed";
    } else {
      names_.Add(name);
    }
  }

  std::string shown_;
  bool from_standard_input_;
  NamePool names_;
  std::string partial_;
  std::size_t entries_ = 0;
  std::optional<std::string> fault_;
};

}  // namespace

NamePool ReadFileList(const std::string& list) {
  const bool from_standard_input = list == kStandardStreams;
  const std::string shown = from_standard_input ? "(standard input)" : list;
  ListOfNames names(shown, from_standard_input);
  try {
    const Descriptor opened =
        from_standard_input ? Descriptor::Duplicate(STDIN_FILENO) : OpenAnyFile(list);
    std::string piece(kReadPiece, '\0');
    std::size_t read = 0;
    for (ssize_t got; (got = opened.ReadSome(piece.data(), piece.size())) != 0;) {
      if (got < 0) ThrowFileError(FileStep::Read, shown);
      read += static_cast<std::size_t>(got);
      if (read > kMostListBytes) throw FileListError(shown + ": list of names over 256 MiB");
      names.Take(std::string_view(piece.data(), static_cast<std::size_t>(got)));
    }
  } catch (const FileError& error) {
    throw FileListError(error.path() + ": " + error.Reason());
  }
  return names.Finish();
}

}  // namespace mutatesto::batch
