// SPDX-License-Identifier: GPL-3.0-or-later
// The table file of mutatesto-batch: one row a line, the find text and its replacement
// separated by a tab, with backslash escapes for the bytes a line cannot hold as they are.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "SubstitutionPass.h"

namespace mutatesto::batch {

// A table file that cannot be used: what() names the file and, for a malformed line, its
// number ("rows.tsv:3: ...").
class TableError final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest table file read: a table is typed or exported, never this large, and a
// stream without end (/dev/zero) must not fill the memory.
inline constexpr std::size_t kMostTableBytes = std::size_t{256} << 20;

// The rows of a table file's content, in order. A UTF-8 byte-order mark at the start is
// dropped. Lines end at LF, and one CR right before an
// LF (or at the end of the last line) is part of the line end; the last line needs no LF.
// An empty line is no row. In a row, `\t`, `\n`, `\r` and `\\` stand for a tab, an LF, a
// CR and a backslash; every other byte, a zero byte included, stands for itself. Throws
// TableError("<name>:<line>: <what is wrong>") for a line without a tab, with more than one
// tab, with an unknown escape or ending in a lone backslash.
[[nodiscard]] SubstitutionTable ParseTable(std::string_view content, const std::string& name);

// ParseTable over the content of the file at `path`. Throws TableError also when the file
// cannot be read or holds more than kMostTableBytes ("<path>: <reason>").
[[nodiscard]] SubstitutionTable ReadTableFile(const std::string& path);

}  // namespace mutatesto::batch
