// SPDX-License-Identifier: GPL-3.0-or-later
// The files of a run, with the folders among them walked (-R).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace mutatesto::batch {

// A file to run over, as named on the command line or found in a folder.
struct FileToRun {
  std::string name;
  bool walked = false;          // found inside a folder: skipped if binary
  bool follow_links = true;     // false for a walked file: opened only if it is no link
  std::string walk_error = {};  // why a folder could not be walked; the entry is that folder
};

struct WalkSettings {
  bool follow = false;               // --follow: symbolic links met while walking
  std::vector<std::string> include;  // --include: walked files' names must match one
  std::vector<std::string> exclude;  // --exclude: walked files' names may match none
};

// `names` in order, each folder among them (a symbolic link to one too) replaced by the
// regular files under it: depth first, each folder's entries in byte order of their names,
// hidden ones included, entries named .git, .hg and .svn left out whatever their type (a
// .git file points a worktree to its repository). Folders are opened relative to their
// parent without following links, so a folder swapped for a link meanwhile is not entered.
// Symbolic links met inside are not followed unless `follow`, which enters a folder once
// and tells `warn` when it meets it again; special files are left out silently.
[[nodiscard]] std::vector<FileToRun> WalkFolders(
    const std::vector<std::string>& names, const WalkSettings& settings,
    const std::function<void(const std::string&)>& warn);

}  // namespace mutatesto::batch
