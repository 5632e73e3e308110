// SPDX-License-Identifier: GPL-3.0-or-later
// Giving a new file the whole identity of the one it replaces (Linux).
#pragma once

#include <sys/stat.h>

#include <string>

namespace mutatesto {

// Makes the file open at `copy` what the file open at `original` is, apart from its bytes:
// owner and group, every extended attribute this process can read and set (user.*, the
// POSIX ACLs stored as system.posix_acl_*, security.* and trusted.* where permitted) but the
// mark of a write in place (kRecoveryMark), none that the original lacks (an ACL inherited
// from the folder's default), and the permission bits with set-user-ID and set-group-ID.
// `status` is what the original was. False when any of it cannot be done; `copy` may then
// be half made.
[[nodiscard]] bool TakeIdentity(int copy, int original, const struct stat& status);

// The value of the extended attribute `name` of the file open as `descriptor`, in `value`,
// whole even where it grows meanwhile. False when the file has none, or it cannot be read
// (errno tells: ENODATA, ENOTSUP, EACCES...).
[[nodiscard]] bool ReadAttribute(int descriptor, const std::string& name, std::string& value);

}  // namespace mutatesto
