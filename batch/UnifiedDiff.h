// SPDX-License-Identifier: GPL-3.0-or-later
// What a run would change in a file, as a unified diff that patch -p1 and git apply take.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace mutatesto::batch {

// The diff from `before` to `after` of the file `name` (as given on the command line), in
// the layout of diff -u with three lines of context: headers "--- a/NAME<TAB>time" and
// "+++ b/NAME<TAB>time", the name quoted as diff quotes it (QuotedForPatch). A line ends at LF (a
// CR before it is part of it); a last line without one is marked "\ No newline at end of file".
// Either side holding a zero byte gives "Binary files a/NAME and b/NAME differ" instead. Empty when
// nothing differs.
[[nodiscard]] std::string UnifiedDiff(std::string_view before, std::string_view after,
                                      const std::string& name, const timespec& before_time,
                                      const timespec& after_time);

}  // namespace mutatesto::batch
