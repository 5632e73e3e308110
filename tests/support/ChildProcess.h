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

// Runs `check` in a child process with a file system of its own, `size` bytes large and
// open to every user, mounted on `folder`; returns the text it returned, or a text in angle
// brackets when the child did not end normally. Nothing when such a mount is not allowed
// here.
[[nodiscard]] std::optional<std::string> ReportOnASmallFileSystem(
    const std::string& folder, std::size_t size, const std::function<std::string()>& check);

}  // namespace mutatesto::test
