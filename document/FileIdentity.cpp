// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileIdentity.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "InterruptedSave.h"

namespace mutatesto {
namespace {

// Room for the attribute list of most files, so that one call reads it.
constexpr std::size_t kUsualListSize = 1024;

// The names of the file's extended attributes; none where the file system has none. False
// when they cannot be listed. One flistxattr where the list fits kUsualListSize.
bool AttributeNames(int descriptor, std::vector<std::string>& names) {
  std::string list(kUsualListSize, '\0');
  for (;;) {
    const ssize_t got = ::flistxattr(descriptor, list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno == ENOTSUP) return true;
    if (errno != ERANGE) return false;
    // Longer than the room given (or grown meanwhile): asked for its size, tried again.
    const ssize_t size = ::flistxattr(descriptor, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    list.resize(static_cast<std::size_t>(size) + 1);
  }
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = list.find('\0', at);
    names.push_back(list.substr(at, end - at));
    at = end == std::string::npos ? list.size() : end + 1;
  }
  return true;
}

bool CopyAttributes(int copy, int original) {
  std::vector<std::string> wanted;
  std::vector<std::string> present;
  if (!AttributeNames(original, wanted) || !AttributeNames(copy, present)) return false;
  for (const std::string& name : present) {
    if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
        ::fremovexattr(copy, name.c_str()) != 0 && errno != ENODATA) {
      return false;
    }
  }
  std::string value;
  for (const std::string& name : wanted) {
    // The mark of a write in place belongs to the file written, never to its replacement.
    if (name == kRecoveryMark) continue;
    if (!ReadAttribute(original, name, value) ||
        ::fsetxattr(copy, name.c_str(), value.data(), value.size(), 0) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool ReadAttribute(int descriptor, const std::string& name, std::string& value) {
  for (;;) {
    const ssize_t size = ::fgetxattr(descriptor, name.c_str(), nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::fgetxattr(descriptor, name.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // ERANGE: it grew meanwhile
  }
}

bool TakeIdentity(int copy, int original, const struct stat& status) {
  struct stat now {};
  if (::fstat(copy, &now) != 0) return false;
  if ((now.st_uid != status.st_uid || now.st_gid != status.st_gid) &&
      ::fchown(copy, status.st_uid, status.st_gid) != 0) {
    return false;
  }
  // After fchown, which clears set-user-ID, set-group-ID and file capabilities; the ACL's
  // mask and the group bits are one and the same, so the bits go last.
  return CopyAttributes(copy, original) && ::fchmod(copy, status.st_mode & 07777) == 0;
}

}  // namespace mutatesto
