// SPDX-License-Identifier: GPL-3.0-or-later
// The files of a run, with the folders among them walked (-R).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "NamePool.h"
#include "RunList.h"
#include "WalkedFolders.h"

namespace mutatesto::batch {

struct WalkSettings {
  bool follow = false;               // --follow: symbolic links met while walking
  std::vector<std::string> include;  // --include: walked files' names must match one
  std::vector<std::string> exclude;  // --exclude: walked files' names may match none
  std::size_t most_folders_open = WalkedFolders::kMostOpen;
};

// The names in `names` in order, each folder among them (a symbolic link to one too)
// replaced by the regular files under it: depth first, each folder's entries in byte order
// of their names, hidden ones included, entries named .git, .hg and .svn left out whatever
// their type (a .git file points a worktree to its repository). Each folder is opened
// relative to its parent without following a link, and its files are named relative to
// it: the run opens, writes and renames them through the folders the walk opened, so that
// a folder moved or swapped for a link after the walk saw it is never followed (see
// WalkedFolders::Reach). Symbolic links met inside are not followed unless `follow`, which
// enters a folder once and tells `warn` when it meets it again; special files are left out
// silently. A folder or entry that cannot be walked is an entry with its walk_error.
[[nodiscard]] RunList WalkFolders(NamePool names, const WalkSettings& settings,
                                  const std::function<void(const std::string&)>& warn);

}  // namespace mutatesto::batch
