// SPDX-License-Identifier: GPL-3.0-or-later
// Every way of writing of both programs (the window's save, the batch program's passes and
// its filter) against files of every kind and size under real faults: a full disk, the
// file-size limit, a kill, another program writing meanwhile. Whatever happens, the file
// holds its old bytes or the whole new ones, keeps its identity, and no stray file stays
// once the next save has run. A kill in the middle of a write in place leaves the old bytes
// whole in a recovery copy, and the file, under each name that is guarded, is refused by
// every way and by -R, -n and --diff until the copy is put back as the man pages say.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BatchProgram.h"
#include "Exceptions.h"
#include "SafeRewrite.h"
#include "TextFile.h"

namespace mutatesto::batch::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;

// LongTable: the streamed run with a table long enough for its rows to be filtered.
// Walked: the streamed run over the file's folder (-R), the file reached through the folder
// the walk opened.
enum class Way { WindowSave, Streamed, IgnoreCase, Crlf, Reverse, Filter, LongTable, Walked };
enum class Identity {
  Plain,
  HardLink,
  HardLinkElsewhere,  // its second name in another folder
  SymbolicLink,
  ReadOnlyFolder,  // an ordinary user's file in a folder where no file can be made
  Acl,
  ExtendedAttribute,
  OtherOwner,
  FolderDefaultAcl,  // a file without an ACL in a folder with a default one
};
// CopyDoesNotFit: a full disk with room for the new bytes beside the file but not for the
// recovery copy of the old ones that a write in place keeps first.
enum class Fault { None, FullDisk, FileSizeLimit, Kill, AnotherWriter, CopyDoesNotFit };
// Where the cell's folder is: the scratch folder as it is, or a file system of its own on it
// that takes user.* attributes (a file that a write in place was killed on is marked) or
// takes none (only the name beside the recovery copy is guarded).
enum class Mounted { Nothing, UserAttributes, NoUserAttributes };

struct Cell {
  Way way;
  Identity identity;
  Fault fault;
  std::size_t size;
  std::chrono::microseconds kill_after{0};
  bool kill_at_the_copy = false;  // killed as soon as the recovery copy is there
  Mounted mounted = Mounted::Nothing;
  // The window's save acts as on a file system that makes no unnamed file (NFS): the
  // recovery copy is filled under a name. With kill_at_the_copy, killed as soon as the copy
  // has any name, while it is filled.
  bool no_unnamed_files = false;
};

std::string NameOf(Way way) {
  const char* names[] = {"WindowSave", "Streamed", "IgnoreCase", "Crlf",
                         "Reverse",    "Filter",   "LongTable",  "Walked"};
  return names[static_cast<int>(way)];
}
std::string NameOf(Identity identity) {
  const char* names[] = {"Plain",           "HardLink", "HardLinkElsewhere", "SymbolicLink",
                         "ReadOnlyFolder",  "Acl",      "ExtendedAttribute", "OtherOwner",
                         "FolderDefaultAcl"};
  return names[static_cast<int>(identity)];
}
std::string NameOf(Fault fault) {
  const char* names[] = {"NoFault", "FullDisk",      "FileSizeLimit",
                         "Kill",    "AnotherWriter", "CopyDoesNotFit"};
  return names[static_cast<int>(fault)];
}

// The find text, its replacement (longer, so that a full disk and a size limit bite), and
// the text the tables find.
constexpr char kFind[] = "fox";
constexpr char kReplacement[] = "cat and dog";
constexpr char kLine[] = "a quick brown fox jumps\r\n";
constexpr char kAppended[] = "written by another program\n";

std::string OldBytes(std::size_t size) {
  std::string bytes;
  bytes.reserve(size + sizeof kLine);
  while (bytes.size() < size) bytes += kLine;
  bytes.resize(size);
  return bytes;
}

std::string NewBytes(const std::string& old) {
  std::string result;
  std::size_t at = 0;
  for (std::size_t found; (found = old.find(kFind, at)) != std::string::npos;) {
    result.append(old, at, found - at).append(kReplacement);
    at = found + std::string(kFind).size();
  }
  return result.append(old, at);
}

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

// What a file is apart from its bytes: mode, owner, group, and every extended attribute
// with its value (the ACLs among them), as the system reports them.
std::string IdentityOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return "<missing>";
  std::ostringstream out;
  out << std::oct << (status.st_mode & 07777) << std::dec << " " << status.st_uid << ":"
      << status.st_gid;
  std::string names(65536, '\0');
  const ssize_t size = ::listxattr(path.c_str(), names.data(), names.size());
  names.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  std::map<std::string, std::string> attributes;
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const std::string name = names.c_str() + at;
    std::string value(65536, '\0');
    const ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    value.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    attributes[name] = value;
  }
  for (const auto& [name, value] : attributes) out << " " << name << "=" << Escaped(value);
  return out.str();
}

// Whether another process could lock the file for reading now: false while a save holds it.
bool Unlocked(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return true;
  const bool free = ::flock(descriptor, LOCK_SH | LOCK_NB) == 0;
  ::close(descriptor);
  return free;
}

bool Unprivileged(const Cell& cell) { return cell.identity == Identity::ReadOnlyFolder; }

// The folder of one cell, laid out for its identity; the path the way writes to.
struct Layout {
  std::string folder;     // where the file's names are
  std::string path;       // the name the way is given
  std::string real_file;  // the file behind it
  std::vector<std::string> names;
};

Layout MakeLayout(const Cell& cell, const std::string& root, const std::string& old) {
  Layout layout{root, root + "/file.txt", root + "/file.txt", {"file.txt"}};
  switch (cell.identity) {
    case Identity::HardLink:
      WriteFileBytes(layout.path, old);
      fs::create_hard_link(layout.path, root + "/second name.txt");
      layout.names.push_back("second name.txt");
      break;
    case Identity::HardLinkElsewhere:
      // After file.txt in a walk's order.
      WriteFileBytes(layout.path, old);
      fs::create_directory(root + "/other");
      fs::create_hard_link(layout.path, root + "/other/second name.txt");
      layout.names.push_back("other/second name.txt");
      break;
    case Identity::SymbolicLink:
      layout.real_file = root + "/real.txt";
      WriteFileBytes(layout.real_file, old);
      fs::create_symlink("real.txt", layout.path);
      layout.names.push_back("real.txt");
      break;
    case Identity::ReadOnlyFolder:
      layout.folder = root + "/read-only";
      layout.path = layout.real_file = layout.folder + "/file.txt";
      fs::create_directory(layout.folder);
      WriteFileBytes(layout.path, old);
      ::chown(layout.path.c_str(), kNobody, kNobody);
      ::chown(layout.folder.c_str(), kNobody, kNobody);
      ::chmod(layout.folder.c_str(), 0555);
      break;
    case Identity::Acl:
      WriteFileBytes(layout.path, old);
      ::chmod(layout.path.c_str(), 0640);
      EXPECT_TRUE(Run("setfacl -m u:nobody:rw '" + layout.path + "'"));
      break;
    case Identity::ExtendedAttribute:
      WriteFileBytes(layout.path, old);
      EXPECT_EQ(::setxattr(layout.path.c_str(), "user.note", "kept", 4, 0), 0);
      break;
    case Identity::OtherOwner:
      WriteFileBytes(layout.path, old);
      ::chown(layout.path.c_str(), kNobody, kNobody);
      break;
    case Identity::FolderDefaultAcl:
      WriteFileBytes(layout.path, old);
      EXPECT_TRUE(Run("setfacl -d -m u:nobody:rwx '" + root + "'"));
      break;
    case Identity::Plain:
      WriteFileBytes(layout.path, old);
      break;
  }
  return layout;
}

struct Outcome {
  int status = -1;  // exit status; -1 when killed; for the window 0 or 2
  std::string message;
};

std::vector<std::string> ArgumentsOf(Way way, const std::string& tables, const Layout& layout) {
  const std::string& file = layout.path;
  switch (way) {
    case Way::IgnoreCase:
      return {"-i", "-t", tables + "/upper.tsv", file};
    case Way::Crlf:
      return {"--crlf", "-t", tables + "/table.tsv", file};
    case Way::Reverse:
      return {"-r", "-t", tables + "/reversed.tsv", file};
    case Way::Filter:
      return {"-t", tables + "/table.tsv"};
    case Way::LongTable:
      return {"-t", tables + "/long.tsv", file};
    case Way::Walked:
      return {"-R", "-t", tables + "/table.tsv", layout.folder};
    default:
      return {"-t", tables + "/table.tsv", file};
  }
}

// Starts the way over the file in a child process, with the fault's limit; standard output
// and error go to `out` and `err`.
pid_t Start(const Cell& cell, const Layout& layout, const std::string& tables,
            const std::string& out, const std::string& err, bool with_fault) {
  const std::vector<std::string> args = ArgumentsOf(cell.way, tables, layout);
  const std::string text = NewBytes(ReadFileBytes(layout.path));
  const char* program = ProgramPath(Unprivileged(cell));  // made before the fork, once
  const pid_t child = ::fork();
  if (child != 0) return child;
  const int out_descriptor = cell.way == Way::Filter && with_fault && cell.fault == Fault::FullDisk
                                 ? ::open("/dev/full", O_WRONLY)
                                 : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  const int err_descriptor = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  const int in_descriptor =
      ::open(cell.way == Way::Filter ? layout.path.c_str() : "/dev/null", O_RDONLY);
  if (::dup2(out_descriptor, 1) < 0 || ::dup2(err_descriptor, 2) < 0 ||
      ::dup2(in_descriptor, 0) < 0) {
    ::_exit(126);
  }
  if (with_fault && cell.fault == Fault::FileSizeLimit) {
    const rlimit limit{ReadFileBytes(layout.path).size() + 1, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (Unprivileged(cell) && !BecomeNobody()) ::_exit(126);
  if (cell.way == Way::WindowSave) {
    ::signal(SIGXFSZ, SIG_IGN);  // as the window's main does
    RefuseUnnamedFilesForTesting(cell.no_unnamed_files);
    try {
      SaveDocument(text, layout.path);
    } catch (const Exception& error) {
      ::write(2, error.what(), std::string(error.what()).size());
      ::_exit(2);
    }
    ::_exit(0);
  }
  std::vector<char*> argv{const_cast<char*>(program)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  char locale[] = "LC_ALL=C.UTF-8";
  char* environment[] = {locale, nullptr};
  ::execve(argv[0], argv.data(), environment);
  ::_exit(127);
}

bool AnyThere(const std::vector<std::string>& paths) {
  return std::any_of(paths.begin(), paths.end(),
                     [](const std::string& path) { return fs::exists(path); });
}

// Kills the child as soon as one of the files `paths`, all in one folder, is there, or once
// it has ended; whether one is still there once the child is gone. The child is left to be
// waited for.
bool KillWhenThere(pid_t child, const std::vector<std::string>& paths) {
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ::inotify_add_watch(watch, fs::path(paths.front()).parent_path().c_str(),
                      IN_CREATE | IN_MOVED_TO);
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  siginfo_t ended{};
  while (!AnyThere(paths) && std::chrono::steady_clock::now() < give_up &&
         ::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         ended.si_pid == 0) {
    // Woken by each new name in the folder; the child's end is looked at now and then.
    pollfd event{watch, POLLIN, 0};
    if (::poll(&event, 1, 10) > 0) {
      char names[4096];
      (void)::read(watch, names, sizeof names);
    }
  }
  ::kill(child, SIGKILL);
  ::close(watch);
  ::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT);
  return AnyThere(paths);
}

Outcome Wait(pid_t child, const std::string& err) {
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed early may not have made its error file yet.
  const std::string message = fs::exists(err) ? ReadFileBytes(err) : "";
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, message};
}

// The folders that hold the names of the file.
std::vector<std::string> FoldersOf(const Layout& layout) {
  std::vector<std::string> folders{layout.folder};
  for (const std::string& name : layout.names) {
    const std::string folder = fs::path(layout.folder + "/" + name).parent_path().string();
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  return folders;
}

std::vector<std::vector<std::string>> NamesInEach(const std::vector<std::string>& folders) {
  std::vector<std::vector<std::string>> names;
  for (const std::string& folder : folders) names.push_back(NamesIn(folder));
  return names;
}

// What a kill in the middle of a write in place left: the file part new and part old, its
// old bytes in the recovery copy `copy`. Every name of the file that is guarded (the one
// the copy is beside; every name where the file system takes the file's mark) is refused by
// the way, by -n and by --diff, naming the copy and how to put it back; -R over the folder
// leaves the copy alone and refuses the file; nothing changes the file or the copy.
std::string CheckRefusals(const Cell& cell, const Layout& layout, const std::string& tables,
                          const std::string& copy, const std::string& old) {
  std::ostringstream wrong;
  const std::string out = tables + "/out";
  const std::string err = tables + "/err";
  const std::string left = ReadFileBytes(layout.path);
  const bool marked = TakesUserAttributes(layout.folder);
  std::vector<std::string> guarded{layout.path};
  for (std::size_t i = 1; marked && i < layout.names.size(); ++i) {
    guarded.push_back(layout.folder + "/" + layout.names[i]);
  }
  const auto refused = [&](const std::string& what, int status, const std::string& message,
                           const std::string& name) {
    const bool told = cell.way == Way::WindowSave && what == "the way"
                          ? message.find("Cannot create file " + name) != std::string::npos
                          : message.find(copy) != std::string::npos &&
                                message.find("part new and part old") != std::string::npos &&
                                message.find("cat ") != std::string::npos;
    if (status != 2 || !told) {
      wrong << what << " by " << name << " was not refused: status " << status << ": " << message
            << "\n";
    }
  };
  for (const std::string& name : guarded) {
    Layout by_name = layout;
    by_name.path = name;
    by_name.folder = fs::path(name).parent_path().string();
    const Outcome way = Wait(Start(cell, by_name, tables, out, err, false), err);
    refused("the way", way.status, way.message, name);
    for (const char* option : {"-n", "--diff"}) {
      const ProgramRun run =
          RunBatchProgram(layout.folder, {option, "-t", tables + "/table.tsv", name});
      refused(option, run.status, run.err, name);
      if (!run.out.empty() && std::string(option) == "--diff") {
        wrong << "--diff by " << name << " told a change\n";
      }
    }
  }
  const ProgramRun walk = RunBatchProgram(layout.folder, {"-R", "-t", tables + "/table.tsv", "."});
  if (walk.status != 2 || walk.out.find(fs::path(copy).filename().string()) != std::string::npos) {
    wrong << "-R: status " << walk.status << ": " << walk.out << walk.err << "\n";
  }
  if (ReadFileBytes(copy) != old) wrong << "the recovery copy was written\n";
  if (ReadFileBytes(layout.path) != left) wrong << "the file was written again\n";
  return wrong.str();
}

// The whole cell: makes the file, runs the way under the fault, runs it again where the
// fault may have left work undone, and checks everything. Returns what went wrong, one
// line each; empty when the cell holds.
std::string CheckCell(const Cell& cell, const std::string& root, const std::string& tables) {
  std::ostringstream wrong;
  const std::string old = OldBytes(cell.size);
  const std::string fresh = NewBytes(old);
  const bool changes = fresh != old;
  const Layout layout = MakeLayout(cell, root, old);
  const std::string identity_before = IdentityOf(layout.real_file);
  const std::vector<std::string> folders = FoldersOf(layout);
  const std::vector<std::vector<std::string>> names_before = NamesInEach(folders);
  const std::string recovery = layout.folder + "/.file.txt.mutatesto-recovery";
  // The copy while it is filled, where it cannot be unnamed.
  const std::string copy_filled = layout.folder + "/..file.txt.mutatesto-recovery.mutatesto-staged";
  const std::string out = tables + "/out";
  const std::string err = tables + "/err";

  pid_t child = Start(cell, layout, tables, out, err, true);
  if (cell.fault == Fault::Kill && cell.kill_at_the_copy) {
    // A save that ends before the kill lands leaves no copy: it starts again from the old
    // bytes, a few times.
    std::vector<std::string> copy_names{recovery};
    if (cell.no_unnamed_files) copy_names.push_back(copy_filled);
    for (int attempt = 1; !KillWhenThere(child, copy_names) && attempt < 5; ++attempt) {
      (void)Wait(child, err);
      WriteFileBytes(layout.real_file, old);
      child = Start(cell, layout, tables, out, err, true);
    }
  } else if (cell.fault == Fault::Kill) {
    std::this_thread::sleep_for(cell.kill_after);
    ::kill(child, SIGKILL);
  }
  bool appended = false;
  if (cell.fault == Fault::AnotherWriter) {
    // Another program, which takes no lock, appends a line while the run holds the file.
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (Unlocked(layout.path) && std::chrono::steady_clock::now() < give_up) {
      if (::waitpid(child, nullptr, WNOHANG) != 0) break;
    }
    if (!Unlocked(layout.path)) {
      std::ofstream(layout.path, std::ios::binary | std::ios::app) << kAppended;
      appended = true;
    }
  }
  const Outcome outcome = Wait(child, err);
  const std::string after = ReadFileBytes(layout.path);
  const bool recovery_left = fs::exists(recovery);

  // What the fault left.
  const bool window = cell.way == Way::WindowSave;
  const bool filter = cell.way == Way::Filter;
  const std::string expected_file = filter ? old : fresh;
  switch (cell.fault) {
    case Fault::None:
      if (outcome.status != (window || changes ? 0 : 1)) {
        wrong << "status " << outcome.status << ": " << outcome.message << "\n";
      }
      if (after != expected_file) wrong << "not the new bytes\n";
      if (filter && ReadFileBytes(out) != fresh) wrong << "standard output is not the new text\n";
      break;
    case Fault::FullDisk:
    case Fault::CopyDoesNotFit:
    case Fault::FileSizeLimit: {
      const std::string reason = window                               ? "Stream write error"
                                 : cell.fault == Fault::FileSizeLimit ? "File too large"
                                                                      : "No space left on device";
      if (outcome.status != 2 || outcome.message.find(reason) == std::string::npos) {
        wrong << "status " << outcome.status << ": " << outcome.message << "\n";
      }
      if (after != old) wrong << "the old bytes are gone\n";
      break;
    }
    case Fault::Kill:
      if (recovery_left) {
        if (ReadFileBytes(recovery) != old) {
          wrong << "the recovery copy does not hold the old bytes\n";
        }
      } else if (cell.kill_at_the_copy && cell.no_unnamed_files) {
        // Killed before the copy was whole: the file was not touched yet.
        if (after != old) wrong << "killed while the copy was filled, the old bytes are gone\n";
      } else if (cell.kill_at_the_copy) {
        wrong << "killed while the recovery copy was there, but none is left\n";
      } else if (after != old && after != fresh) {
        wrong << "a mix of old and new bytes (" << after.size() << " bytes)\n";
      }
      break;
    case Fault::AnotherWriter:
      if (appended && (after.size() < sizeof kAppended - 1 ||
                       after.compare(after.size() - (sizeof kAppended - 1), std::string::npos,
                                     kAppended) != 0)) {
        wrong << "the other program's line is lost (status " << outcome.status << ": "
              << outcome.message << ")\n";
      }
      if (appended && outcome.status == 2 &&
          outcome.message.find("changed by another program while it was processed; left as "
                               "it was") == std::string::npos) {
        wrong << "message: " << outcome.message << "\n";
      }
      break;
  }

  // The next save: a recovery copy stops it, naming the copy, until the person puts the old
  // bytes back as the man pages say, keeping the file's links, and removes the copy.
  if (cell.fault == Fault::Kill && !filter) {
    if (recovery_left) {
      wrong << CheckRefusals(cell, layout, tables, recovery, old);
      if (!Run("cat '" + recovery + "' > '" + layout.path + "'")) wrong << "cat failed\n";
      fs::remove(recovery);
    }
    const Outcome next = Wait(Start(cell, layout, tables, out, err, false), err);
    if (next.status == 2 || next.status < 0) wrong << "the next save failed: " << next.message;
    if (ReadFileBytes(layout.path) != fresh) wrong << "the next save did not leave the new bytes\n";
  }

  // What every cell keeps.
  for (const std::string& name : layout.names) {
    if (ReadFileBytes(layout.folder + "/" + name) != ReadFileBytes(layout.path)) {
      wrong << name << " shows other bytes\n";
    }
  }
  if (cell.identity == Identity::SymbolicLink &&
      (!fs::is_symlink(layout.path) || fs::read_symlink(layout.path) != "real.txt")) {
    wrong << "the link is no longer the same link\n";
  }
  // Every name still leads to the one file (a rename over one name would part them).
  for (const std::string& name : layout.names) {
    if (!fs::equivalent(layout.folder + "/" + name, layout.real_file)) {
      wrong << name << " is no longer a name of the file\n";
    }
  }
  if (const std::string identity_after = IdentityOf(layout.real_file);
      identity_after != identity_before) {
    wrong << "identity " << identity_before << " became " << identity_after << "\n";
  }
  if (NamesInEach(folders) != names_before) wrong << "a stray file is left\n";
  return wrong.str();
}

std::string CellName(const testing::TestParamInfo<Cell>& info);

// Failure messages name the cell instead of dumping its bytes.
void PrintTo(const Cell& cell, std::ostream* out) { *out << CellName({cell, 0}); }

class SaveFault : public testing::TestWithParam<Cell> {};

TEST_P(SaveFault, LeavesOldOrNewBytesWholeTheIdentityAndNoStrayFile) {
  const Cell& cell = GetParam();
  if ((Unprivileged(cell) || cell.identity == Identity::OtherOwner) && !CanBecomeNobody()) {
    GTEST_SKIP() << "cannot run as another user here";
  }
  if (cell.identity == Identity::OtherOwner && ::geteuid() != 0) {
    GTEST_SKIP() << "only root can give a file to another owner";
  }
  // Made here, not in a child process that never cleans up.
  if (Unprivileged(cell)) (void)ProgramPath(true);
  const ScratchFolder tables;
  tables.WriteFile("table.tsv", std::string(kFind) + "\t" + kReplacement + "\n");
  tables.WriteFile("upper.tsv", "FOX\t" + std::string(kReplacement) + "\n");
  tables.WriteFile("reversed.tsv", std::string(kReplacement) + "\t" + kFind + "\n");
  std::string long_table;
  for (int row = 0; row < 60; ++row) {
    long_table += row == 30 ? std::string(kFind) + "\t" + kReplacement + "\n"
                            : "absent " + std::to_string(row) + "\tx\n";
  }
  tables.WriteFile("long.tsv", long_table);
  const ScratchFolder folder;

  std::string wrong;
  if (cell.mounted != Mounted::Nothing) {
    // Room for the old bytes, their copy and the new ones beside them, twice over.
    const std::optional<std::string> report = ReportOnASmallFileSystem(
        folder.path(), 64 * kMiB, [&] { return CheckCell(cell, folder.path(), tables.path()); },
        cell.mounted == Mounted::UserAttributes ? FileSystem::UserAttributes
                                                : FileSystem::NoUserAttributes);
    if (!report) GTEST_SKIP() << "cannot mount a file system here";
    wrong = *report;
  } else if (cell.fault == Fault::CopyDoesNotFit) {
    // Room for the old bytes and the new ones beside them, never for a copy of the old ones.
    const std::size_t room = cell.size + NewBytes(OldBytes(cell.size)).size() + 64 * kKiB;
    const std::optional<std::string> report = ReportOnASmallFileSystem(
        folder.path(), room, [&] { return CheckCell(cell, folder.path(), tables.path()); });
    if (!report) GTEST_SKIP() << "cannot mount a small file system here";
    wrong = *report;
  } else if (cell.fault == Fault::FullDisk && cell.way != Way::Filter) {
    // Room for the old bytes and a little more, never for the new ones beside them.
    const std::optional<std::string> report =
        ReportOnASmallFileSystem(folder.path(), cell.size + 64 * kKiB,
                                 [&] { return CheckCell(cell, folder.path(), tables.path()); });
    if (!report) GTEST_SKIP() << "cannot mount a small file system here";
    wrong = *report;
  } else {
    wrong = CheckCell(cell, folder.path(), tables.path());
  }
  EXPECT_EQ(wrong, "");
}

std::vector<Cell> Cells() {
  const Way ways[] = {Way::WindowSave, Way::Streamed, Way::IgnoreCase, Way::Crlf,
                      Way::Reverse,    Way::Filter,   Way::LongTable,  Way::Walked};
  const Identity identities[] = {Identity::Plain,        Identity::HardLink,
                                 Identity::SymbolicLink, Identity::ReadOnlyFolder,
                                 Identity::Acl,          Identity::ExtendedAttribute,
                                 Identity::OtherOwner,   Identity::FolderDefaultAcl};
  // Around the piece read at a time, the piece written past the cache and the size from
  // which the rows share two threads.
  const std::size_t sizes[] = {
      0, 100, kMiB - 1, kMiB + 1, 32 * kMiB - 1, 32 * kMiB + 1, 64 * kMiB + 1};
  std::vector<Cell> cells;
  for (const Way way : ways) {
    const bool filter = way == Way::Filter;
    const bool batch = way != Way::WindowSave && !filter;
    for (const std::size_t size : sizes) {
      cells.push_back({way, Identity::Plain, Fault::None, size});
      if (!filter) cells.push_back({way, Identity::HardLink, Fault::None, size});
    }
    for (const Fault fault : {Fault::FullDisk, Fault::FileSizeLimit}) {
      for (const Identity identity : identities) {
        // tmpfs takes no user.* attribute; the filter never writes its file.
        if (fault == Fault::FullDisk && identity == Identity::ExtendedAttribute) continue;
        if (filter && identity != Identity::Plain) continue;
        // The long table differs from the streamed run in which rows run, not in the
        // file's paths: the rename and the write in place will do.
        if (way == Way::LongTable && identity != Identity::Plain && identity != Identity::HardLink)
          continue;
        cells.push_back({way, identity, fault, 256 * kKiB});
      }
    }
    for (const Identity identity : identities) {
      if (filter) break;
      if (way == Way::LongTable && identity != Identity::Plain && identity != Identity::HardLink)
        continue;
      if (identity != Identity::Plain) cells.push_back({way, identity, Fault::None, 100 * kKiB});
      // Without a folder to keep a recovery copy in, a kill in the middle of a write in
      // place leaves a mix: the man pages say so.
      if (identity == Identity::ReadOnlyFolder) continue;
      // Kills early, in the middle and late in a save of a few megabytes; one will do for
      // the identities that take no other path.
      const bool own_path = identity == Identity::Plain || identity == Identity::HardLink ||
                            identity == Identity::Acl;
      for (const auto after : {1ms, 8ms, 30ms}) {
        if (own_path || after == 8ms)
          cells.push_back({way, identity, Fault::Kill, 8 * kMiB, after});
      }
      if (identity == Identity::HardLink) {
        cells.push_back({way, identity, Fault::Kill, 8 * kMiB, 0ms, true});
      }
    }
    // A write in place killed while its recovery copy is there, on a file system that
    // takes the file's mark and on one that takes none, the second name beside the first
    // and in another folder.
    for (const Mounted mounted : {Mounted::UserAttributes, Mounted::NoUserAttributes}) {
      if (filter) break;
      for (const Identity identity : {Identity::HardLink, Identity::HardLinkElsewhere}) {
        cells.push_back({way, identity, Fault::Kill, 8 * kMiB, 0ms, true, mounted});
      }
    }
    // The same where the file system makes no unnamed file: the copy is filled under a
    // staged name that no run takes for a recovery copy.
    if (way == Way::WindowSave) {
      for (const Mounted mounted : {Mounted::Nothing, Mounted::UserAttributes}) {
        cells.push_back({way, Identity::HardLink, Fault::Kill, 8 * kMiB, 0ms, true, mounted, true});
      }
    }
    // A write in place whose recovery copy does not fit fails before the file is touched,
    // the copy made unnamed or, for the window, filled under its staged name.
    if (way == Way::WindowSave || way == Way::Streamed) {
      cells.push_back({way, Identity::HardLink, Fault::CopyDoesNotFit, 256 * kKiB});
    }
    if (way == Way::WindowSave) {
      cells.push_back({.way = way,
                       .identity = Identity::HardLink,
                       .fault = Fault::CopyDoesNotFit,
                       .size = 256 * kKiB,
                       .no_unnamed_files = true});
    }
    if (batch) {
      for (const Identity identity : {Identity::Plain, Identity::HardLink}) {
        cells.push_back({way, identity, Fault::AnotherWriter, 24 * kMiB});
      }
    }
  }
  return cells;
}

std::string CellName(const testing::TestParamInfo<Cell>& info) {
  const Cell& cell = info.param;
  std::string name = NameOf(cell.way) + "_" + NameOf(cell.identity) + "_" + NameOf(cell.fault) +
                     "_" + std::to_string(cell.size) + "Bytes";
  if (cell.fault == Fault::Kill) {
    name += cell.kill_at_the_copy ? std::string("_AtTheCopy")
                                  : "_After" + std::to_string(cell.kill_after.count()) + "us";
  }
  if (cell.mounted == Mounted::UserAttributes) name += "_OnUserAttributes";
  if (cell.mounted == Mounted::NoUserAttributes) name += "_OnNoUserAttributes";
  if (cell.no_unnamed_files) name += "_NoUnnamedFiles";
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryWay, SaveFault, testing::ValuesIn(Cells()), CellName);

}  // namespace
}  // namespace mutatesto::batch::test
