// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchProgram.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace mutatesto::batch::test {
namespace {

// An unnamed file in the temporary folder, holding `bytes`, positioned at its start.
int TemporaryDescriptor(const std::string& bytes) {
  // A writable array, because mkstemp puts the chosen name over the six X's. The name is removed
  // at once, so the file lives as long as a descriptor to it is open and leaves nothing in the
  // folder.
  char name[] = "/tmp/mutatesto-batch-io-XXXXXX";
  const int descriptor = ::mkstemp(name);
  if (descriptor < 0) throw std::runtime_error("mkstemp failed");
  ::unlink(name);
  if (::write(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("cannot write a temporary file");
  }
  ::lseek(descriptor, 0, SEEK_SET);
  return descriptor;
}

// The child's standard output and error share this descriptor's file offset through fork and dup2,
// so after the run it stands behind the last byte written; hence the seek back to the start.
// Closes the descriptor, so it serves one call.
std::string ReadDescriptor(int descriptor) {
  std::string bytes;
  ::lseek(descriptor, 0, SEEK_SET);
  char buffer[65536];
  ssize_t got;
  while ((got = ::read(descriptor, buffer, sizeof buffer)) > 0) bytes.append(buffer, got);
  ::close(descriptor);
  return bytes;
}

// A copy of the program in a folder of its own that every user may enter: the build
// folder may sit where the user nobody cannot reach (a clone in a private temporary folder).
class ProgramCopy final {
 public:
  ProgramCopy() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "mutatesto-batch-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    const std::filesystem::path copy = std::filesystem::path(folder_) / "mutatesto-batch";
    std::error_code error;
    std::filesystem::copy_file(MUTATESTO_BATCH_PROGRAM, copy, error);
    if (error) return;
    using std::filesystem::perms;
    const perms open_to_all = perms::owner_all | perms::group_read | perms::group_exec |
                              perms::others_read | perms::others_exec;
    // mkdtemp makes the folder for its owner alone; without these bits another user could not
    // enter it to run the copy.
    std::filesystem::permissions(folder_, open_to_all, error);
    std::filesystem::permissions(copy, open_to_all, error);
    if (!error) path_ = copy.string();
  }
  ~ProgramCopy() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  ProgramCopy(const ProgramCopy&) = delete;
  ProgramCopy& operator=(const ProgramCopy&) = delete;

  // The copy's path, or the program's own when no copy could be made.
  [[nodiscard]] const char* Path() const {
    return path_.empty() ? MUTATESTO_BATCH_PROGRAM : path_.c_str();
  }

 private:
  std::string folder_;
  std::string path_;
};

}  // namespace

const char* ProgramPath(bool unprivileged) {
  if (!unprivileged || ::geteuid() != 0) return MUTATESTO_BATCH_PROGRAM;
  // Made at the first unprivileged run by root, shared by the later ones and removed when the
  // process exits, so the returned pointer stays valid between runs.
  static const ProgramCopy copy;
  return copy.Path();
}

ProgramRun RunBatchProgram(const std::string& folder, const std::vector<std::string>& args,
                           const std::string& input, bool unprivileged, const std::string& locale) {
  const int in = TemporaryDescriptor(input);
  const int out = TemporaryDescriptor("");
  const int err = TemporaryDescriptor("");
  std::vector<char*> argv{const_cast<char*>(ProgramPath(unprivileged))};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::string locale_variable = "LC_ALL=" + locale;
  // The child gets this one variable and nothing of the parent's environment, so LANG or LC_CTYPE
  // set outside cannot sway a run.
  char* environment[] = {locale_variable.data(), nullptr};

  const pid_t child = ::fork();
  if (child == 0) {
    // The folder is entered before the user changes, while the parent's rights still hold. A step
    // that fails ends the child with 127, which shows up as the run's status.
    if (::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
        ::dup2(err, STDERR_FILENO) < 0 || ::chdir(folder.c_str()) != 0 ||
        (unprivileged && !BecomeNobody())) {
      ::_exit(127);
    }
    ::execve(argv[0], argv.data(), environment);
    ::_exit(127);
  }
  ::close(in);
  ProgramRun run;
  int status = 0;
  rusage usage{};
  // wait4 waits for the end, so the output is complete when it is read, and it also gives the
  // child's memory use. After a failed fork or a death by signal, status stays -1.
  if (child > 0 && ::wait4(child, &status, 0, &usage) == child && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  run.peak_kib = usage.ru_maxrss;
  run.out = ReadDescriptor(out);
  run.err = ReadDescriptor(err);
  return run;
}

void GiveToUnprivilegedUser(const std::string& folder) {
  if (::geteuid() != 0) return;
  if (::chown(folder.c_str(), kNobody, kNobody) != 0) throw std::runtime_error("chown failed");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (::chown(entry.path().c_str(), kNobody, kNobody) != 0) {
      throw std::runtime_error("chown failed");
    }
  }
}

std::string Escaped(const std::string& bytes) {
  std::string shown;
  for (const char byte : bytes) {
    // Where char is signed, 0xE8 would be negative and pass the test for less than 0x20; as
    // unsigned it is 232 and is shown as it stands.
    const auto value = static_cast<unsigned char>(byte);
    if (byte == '\n') {
      shown += "\\n";
    } else if (byte == '\\') {
      // Doubled so that a backslash followed by n reads \\n and a line break \n.
      shown += "\\\\";
    } else if (value < 0x20 || value == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", value);
      shown += hex;
    } else {
      shown += byte;
    }
  }
  return shown;
}

}  // namespace mutatesto::batch::test
