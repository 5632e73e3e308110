#include "LockedFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "Exceptions.h"

namespace mutatesto {

namespace {

constexpr int kClosed = -1;

// Opens without blocking, so that a pipe with no one at its other end fails or returns at
// once instead of hanging the window, then makes the descriptor blocking again. Returns -1
// on failure.
int OpenWithoutWaiting(const std::string& path, int flags) {
  const int descriptor = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (descriptor < 0) {
    return kClosed;
  }
  const int status = ::fcntl(descriptor, F_GETFL);
  if (status < 0 || ::fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK) < 0) {
    ::close(descriptor);
    return kClosed;
  }
  return descriptor;
}

[[nodiscard]] bool IsRegularFile(int descriptor) {
  struct stat info {};
  return ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
}

[[nodiscard]] bool LockWithoutWaiting(int descriptor, int operation) {
  int result;
  do {
    result = ::flock(descriptor, operation | LOCK_NB);
  } while (result < 0 && errno == EINTR);
  return result == 0;
}

}  // namespace

LockedFile::LockedFile(int descriptor, std::string path)
    : descriptor_(descriptor), path_(std::move(path)) {}

LockedFile::LockedFile(LockedFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, kClosed)), path_(std::move(other.path_)) {}

LockedFile::~LockedFile() {
  if (descriptor_ != kClosed) {
    ::close(descriptor_);  // Closing also releases the lock.
  }
}

LockedFile LockedFile::OpenToRead(const std::string& path) {
  const int descriptor = OpenWithoutWaiting(path, O_RDONLY);
  if (descriptor == kClosed) {
    throw EFOpenError(path);
  }
  LockedFile file(descriptor, path);
  // Opening a folder for reading succeeds on Linux, and a pipe or a device has no length
  // to read up to: only regular files are documents.
  if (!IsRegularFile(descriptor) || !LockWithoutWaiting(descriptor, LOCK_SH)) {
    throw EFOpenError(path);
  }
  return file;
}

LockedFile LockedFile::CreateToWrite(const std::string& path) {
  // No O_TRUNC: the file is cut only once the lock is ours, so that a file that another
  // copy is reading or writing keeps its content.
  const int descriptor = OpenWithoutWaiting(path, O_WRONLY | O_CREAT);
  if (descriptor == kClosed) {
    throw EFCreateError(path);
  }
  LockedFile file(descriptor, path);
  if (!LockWithoutWaiting(descriptor, LOCK_EX)) {
    throw EFCreateError(path);
  }
  // A device such as /dev/full cannot be cut; it is written as it is.
  if (IsRegularFile(descriptor) && ::ftruncate(descriptor, 0) != 0) {
    throw EFCreateError(path);
  }
  return file;
}

std::int64_t LockedFile::Length() const {
  struct stat info {};
  if (::fstat(descriptor_, &info) != 0) {
    throw EFOpenError(path_);
  }
  return info.st_size;
}

void LockedFile::ReadExactly(char* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t result = ::read(descriptor_, buffer + done, count - done);
    if (result < 0 && errno == EINTR) {
      continue;
    }
    if (result <= 0) {
      throw EFOpenError(path_);
    }
    done += static_cast<std::size_t>(result);
  }
}

void LockedFile::WriteAll(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t result = ::write(descriptor_, bytes.data() + done, bytes.size() - done);
    if (result < 0 && errno == EINTR) {
      continue;
    }
    if (result <= 0) {
      throw EWriteError();
    }
    done += static_cast<std::size_t>(result);
  }
}

void LockedFile::Close() {
  // The descriptor is gone after close() even when it reports a failure: never retry.
  const int result = ::close(std::exchange(descriptor_, kClosed));
  if (result != 0) {
    throw EWriteError();
  }
}

}  // namespace mutatesto
