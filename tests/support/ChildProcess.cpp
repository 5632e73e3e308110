// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace mutatesto::test {
namespace {

// What the child sends before its report: whether it got its mount.
constexpr char kMounted = 'M';
constexpr char kNotMounted = 'N';

void WriteAll(int descriptor, const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t wrote = ::write(descriptor, text.data() + at, text.size() - at);
    if (wrote <= 0) return;
    at += static_cast<std::size_t>(wrote);
  }
}

// Runs mkfs.ext4 quietly over the image at `image`; whether it made a file system.
bool MakeExt4(const std::string& image) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    // The tests may run with a PATH that leaves out the system's own folders.
    for (const char* program : {"/usr/sbin/mkfs.ext4", "/sbin/mkfs.ext4", "mkfs.ext4"}) {
      ::execlp(program, program, "-q", "-F", "-E", "nodiscard", image.c_str(),
               static_cast<char*>(nullptr));
    }
    ::_exit(127);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// A free loop device set up over the file open as `image`, released once nothing holds it:
// open as the result (not open when there is none to be had), with its path in `path`.
int LoopDeviceOver(int image, std::string& path) {
  const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (control < 0) return -1;
  int device = -1;
  // Another process may take the free device first.
  for (int attempt = 0; attempt < 8 && device < 0; ++attempt) {
    const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
    if (number < 0) break;
    path = "/dev/loop" + std::to_string(number);
    const int loop = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (loop < 0) break;
    loop_config config{};
    config.fd = static_cast<__u32>(image);
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    if (::ioctl(loop, LOOP_CONFIGURE, &config) == 0) {
      device = loop;
      break;
    }
    const bool busy = errno == EBUSY;
    ::close(loop);
    if (!busy) break;
  }
  ::close(control);
  return device;
}

// Mounts a fresh ext4 file system of `size` bytes on `folder`, made in an image under the
// temporary folder that is gone with the mount.
bool MountExt4(const std::string& folder, std::size_t size) {
  std::string image = (std::filesystem::temp_directory_path() / "mutatesto-ext4-XXXXXX").string();
  const int descriptor = ::mkstemp(image.data());
  if (descriptor < 0) return false;
  const bool made = ::ftruncate(descriptor, static_cast<off_t>(size)) == 0 && MakeExt4(image);
  std::string path;
  const int device = made ? LoopDeviceOver(descriptor, path) : -1;
  ::unlink(image.c_str());
  ::close(descriptor);
  if (device < 0) return false;
  // The mount holds the device from now on; closing it earlier would release it.
  const bool mounted = ::mount(path.c_str(), folder.c_str(), "ext4", 0, nullptr) == 0;
  ::close(device);
  if (mounted) ::rmdir((folder + "/lost+found").c_str());
  return mounted;
}

// Mounts a file system of `kind` on `folder`, in this process's own mount namespace.
bool MountFileSystem(const std::string& folder, std::size_t size, FileSystem kind) {
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return false;
  }
  switch (kind) {
    case FileSystem::Tmpfs:
      return ::mount("tmpfs", folder.c_str(), "tmpfs", 0,
                     ("size=" + std::to_string(size)).c_str()) == 0;
    case FileSystem::UserAttributes:
      return MountExt4(folder, size) || TakesUserAttributes(folder);
    case FileSystem::NoUserAttributes:
      return ::mount("ramfs", folder.c_str(), "ramfs", 0, nullptr) == 0;
  }
  return false;
}

}  // namespace

bool BecomeNobody() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
         ::setresuid(kNobody, kNobody, kNobody) == 0;
}

bool CanBecomeNobody() {
  if (::geteuid() != 0) return true;
  const pid_t child = ::fork();
  if (child == 0) ::_exit(BecomeNobody() ? 0 : 1);
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

std::optional<std::string> ReportOnASmallFileSystem(const std::string& folder, std::size_t size,
                                                    const std::function<std::string()>& check,
                                                    FileSystem kind) {
  int report[2];
  if (::pipe(report) != 0) return "<no pipe>";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    if (!MountFileSystem(folder, size, kind)) {
      WriteAll(report[1], std::string(1, kNotMounted));
      ::_exit(0);
    }
    ::chmod(folder.c_str(), 0777);
    WriteAll(report[1], kMounted + check());
    // No exit handlers: the child shares the parent's test state and must not report it.
    ::_exit(0);
  }
  ::close(report[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  ::close(report[0]);
  int status = 0;
  if (child < 0) return "<fork failed>";
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "<child process failed>";
  }
  if (text.empty() || text[0] != kMounted) return std::nullopt;
  return text.substr(1);
}

bool TakesUserAttributes(const std::string& folder) {
  std::string probe = folder + "/.user-attribute-probe-XXXXXX";
  const int descriptor = ::mkstemp(probe.data());
  if (descriptor < 0) return false;
  ::unlink(probe.c_str());
  const bool takes = ::fsetxattr(descriptor, "user.probe", "1", 1, 0) == 0;
  ::close(descriptor);
  return takes;
}

}  // namespace mutatesto::test
