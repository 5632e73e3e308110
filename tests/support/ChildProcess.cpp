// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildProcess.h"

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
                                                    const std::function<std::string()>& check) {
  int report[2];
  if (::pipe(report) != 0) return "<no pipe>";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    const std::string options = "size=" + std::to_string(size);
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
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

}  // namespace mutatesto::test
