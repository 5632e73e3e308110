// A file held open under an advisory lock, for one load or one save (POSIX, flock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mutatesto {

// One open file descriptor with its flock lock, released and closed when the object goes
// away. The locks keep two copies of the program apart: a file being read can be read by
// another copy but not written, and a file being written cannot be opened by another copy
// at all. Other programs that do not take flock locks are not held back.
class LockedFile final {
 public:
  // Opens an existing regular file for reading under a shared lock, without waiting for it.
  // Throws EFOpenError(path) when the file is missing, not a regular file (a folder, a pipe,
  // a device), not readable, or locked for writing by another copy.
  [[nodiscard]] static LockedFile OpenToRead(const std::string& path);

  // Opens the file for writing, creating it (mode 0666 less the umask) when missing, takes
  // an exclusive lock without waiting, and only then cuts a regular file to zero length.
  // Throws EFCreateError(path) when the file cannot be created or opened (missing folder,
  // a folder in its place, no right to write) or is locked by another copy; a file that
  // could not be locked or cut keeps its content. Devices are opened as they are.
  [[nodiscard]] static LockedFile CreateToWrite(const std::string& path);

  LockedFile(LockedFile&& other) noexcept;
  LockedFile& operator=(LockedFile&&) = delete;
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  ~LockedFile();

  // The file's length in bytes as the file system reports it.
  [[nodiscard]] std::int64_t Length() const;

  // Fills buffer with the next count bytes. Throws EFOpenError(path) when the read fails or
  // the file ends first, so a failed read never passes for a shorter file.
  void ReadExactly(char* buffer, std::size_t count);

  // Writes all the bytes at the current position. Throws EWriteError when a write fails,
  // for instance on a full disk; the bytes written before stay in the file.
  void WriteAll(std::string_view bytes);

  // Closes the file now. Throws EWriteError when the system reports a failure at closing,
  // which is where some file systems report a full disk. The file is closed either way.
  void Close();

 private:
  LockedFile(int descriptor, std::string path);

  int descriptor_;
  std::string path_;
};

}  // namespace mutatesto
