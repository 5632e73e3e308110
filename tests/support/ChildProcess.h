// SPDX-License-Identifier: GPL-3.0-or-later
// Test code run apart in a child process: as the user nobody, or on a small file system of
// its own.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace mutatesto::test {

// The user nobody, for whom file permissions hold.
inline constexpr uid_t kNobody = 65534;

// When this process runs as root, makes it the user nobody, with no way back: meant for a
// child process. Whether the process now runs as a user that file permissions hold for;
// true at once when it is not root.
[[nodiscard]] bool BecomeNobody();

// Whether BecomeNobody can work here, tried in a child process.
[[nodiscard]] bool CanBecomeNobody();

// The file systems a test can mount for itself.
enum class FileSystem {
  Tmpfs,  // in memory, of the size asked for; takes user.* attributes from Linux 6.6 on
  // An ext4 image of the size asked for, which takes user.* extended attributes. Where no
  // image can be mounted here (no loop device, no mkfs.ext4), the folder as it is, when its
  // own file system takes them.
  UserAttributes,
  // ramfs, which takes no user.* extended attribute, on every kernel; it has no size limit.
  NoUserAttributes,
};

// Runs `check` in a child process with a file system of its own (`kind`, `size` bytes large
// where it has a size), open to every user and empty, mounted on `folder`; returns the text
// it returned, or a text in angle brackets when the child did not end normally. Nothing
// when such a mount is not allowed here. What the check leaves on a mounted file system is
// gone with the child.
[[nodiscard]] std::optional<std::string> ReportOnASmallFileSystem(
    const std::string& folder, std::size_t size, const std::function<std::string()>& check,
    FileSystem kind = FileSystem::Tmpfs);

// Whether a file made in `folder` takes a user.* extended attribute.
[[nodiscard]] bool TakesUserAttributes(const std::string& folder);

}  // namespace mutatesto::test
