// SPDX-License-Identifier: GPL-3.0-or-later
// How the file layer names a file: a folder held open and a name in it, as the *at system
// calls take them, so that no folder on the way to the file is looked up again (Linux).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "PosixFile.h"

namespace mutatesto {

// A folder held open, shared by the files named in it; it closes with the last of them.
using OpenFolder = std::shared_ptr<const Descriptor>;

// Whether a symbolic link that stands in a file's place is followed when it is opened.
enum class Links { Follow, DoNotFollow };

// Opens the folder that `path` leads to, relative to the folder open as `at` (AT_FDCWD for
// the working folder; an absolute path ignores it), links on the way followed, and a link
// in its last place only where `links` says so. Opened only to name files in it (O_PATH):
// a folder that may be entered but not listed will do. On failure the result holds no
// open descriptor and errno tells.
[[nodiscard]] OpenFolder OpenFolderAt(int at, const std::string& path, Links links);

// A file as the file layer names it: `name`, one entry without a slash (or "." for the
// folder itself), in a folder held open. Every step on the file and on the files a save
// makes beside it acts relative to that folder. Copies share the folder.
class FileAt final {
 public:
  // `name` in `folder`; `path` is how messages name the file, and `beside` what they put
  // before the name of another file in the same folder ("docs/" for "docs/a.txt").
  FileAt(OpenFolder folder, std::string name, Links links, std::string path, std::string beside);

  // The file that `path`, as a user gives it, leads to: a symbolic link in its last place
  // is followed, and so on (up to 40 links), to the file it names, which need not exist
  // yet; the folder that file is in is opened, links on the way to it followed. Links are
  // followed again when the file is opened. Throws FileError (Open, with `path`): an empty
  // path, a folder that cannot be opened, a link that cannot be read, a loop of links.
  [[nodiscard]] static FileAt FromPath(const std::string& path);

  // `name` in `folder` with symbolic links in its place followed as FromPath follows them,
  // relative to the folder of each link. Throws as FromPath.
  [[nodiscard]] static FileAt Followed(OpenFolder folder, std::string name, std::string path,
                                       std::string beside);

  [[nodiscard]] int folder() const { return folder_->get(); }
  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] Links links() const { return links_; }
  [[nodiscard]] const std::string& path() const { return path_; }
  // How messages name the file `name` in the same folder.
  [[nodiscard]] std::string ShownBeside(std::string_view name) const;

  // Opens the file with `flags` as OpenWithoutWaiting does, never through a link in its
  // place unless links are followed. Not open on failure; errno tells.
  [[nodiscard]] Descriptor Open(int flags, mode_t mode = 0666) const;
  // What the file is now, no link in its place followed unless links are. False when it
  // cannot be told (errno tells).
  [[nodiscard]] bool Status(struct stat& status) const;

 private:
  OpenFolder folder_;
  std::string name_;
  Links links_;
  std::string path_;
  std::string beside_;
};

}  // namespace mutatesto
