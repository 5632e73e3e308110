// SPDX-License-Identifier: GPL-3.0-or-later
// The one failure of the file layer: which file, at which step, and the system's reason.
#pragma once

#include <string>
#include <system_error>

namespace mutatesto {

// What a load or a save was doing when it failed.
enum class FileStep {
  Open,              // opening the file, or telling that it is no regular file
  Lock,              // another copy of the program holds it
  Read,              // reading its bytes
  Stage,             // making the file that takes the new content
  Write,             // writing, or reserving room for, the new content
  Flush,             // flushing the new content or its folder to the disk, closing
  Rename,            // giving the staged file a name in the folder, or that of the file
  FinalFlush,        // the last flush, the file's folder after the rename or the file as it is
                     // closed: the file already has its new bytes, perhaps not on the disk
  Recovery,          // a recovery copy: one is left from an interrupted save, or it cannot be made
  ChangedMeanwhile,  // another program changed or replaced the file after it was read
};

// A failure of the file layer. code() holds the errno; 0 where the system reported nothing
// (a file that changed meanwhile), and `detail` then says what happened.
class FileError : public std::system_error {
 public:
  FileError(FileStep step, std::string path, int error_number, std::string detail = {},
            std::string recovery_copy = {});

  [[nodiscard]] FileStep step() const { return step_; }
  [[nodiscard]] const std::string& path() const { return path_; }
  // Why, without the file's name: the detail when there is one, else the system's text
  // ("No space left on device").
  [[nodiscard]] std::string Reason() const;
  // The recovery copy that holds the file's old bytes, whole, as messages name it, where
  // the failure leaves the file part new and part old, or finds it so (Recovery, EEXIST: an
  // interrupted save left it); empty otherwise.
  [[nodiscard]] const std::string& recovery_copy() const { return recovery_copy_; }

 private:
  FileStep step_;
  std::string path_;
  std::string detail_;
  std::string recovery_copy_;
};

// Throws FileError(step, path, errno) with the errno of the call that just failed.
[[noreturn]] void ThrowFileError(FileStep step, const std::string& path);

}  // namespace mutatesto
