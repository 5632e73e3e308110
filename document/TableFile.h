// SPDX-License-Identifier: GPL-3.0-or-later
// The table file of both programs: rows of find text and replacement, read from the tab
// syntax (with backslash escapes) or from CSV, and written in either.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "CharacterSet.h"
#include "SubstitutionPass.h"

namespace mutatesto {

// A table that cannot be used. line() is the 1-based line of the file where it is wrong,
// 0 when the problem is not one line (the file cannot be read, is too large...); reason()
// says what is wrong without file name or line ("no tab between the find text and the
// replacement"). what() is "<name>:<line>: <reason>", or "<name>: <reason>" for line 0,
// as the batch prints it.
class TableError final : public std::runtime_error {
 public:
  TableError(std::string name, std::size_t line, std::string reason);

  [[nodiscard]] std::size_t line() const { return line_; }
  [[nodiscard]] const std::string& reason() const { return reason_; }

 private:
  std::size_t line_;
  std::string reason_;
};

// The largest table file read: a table is typed or exported, never this large, and a
// stream without end (/dev/zero) must not fill the memory.
inline constexpr std::size_t kMostTableBytes = std::size_t{256} << 20;

enum class TableSyntax {
  // One row a line, find text TAB replacement, with the escapes \t \n \r \\.
  Tabs,
  // Two fields a record, separated by commas or semicolons, as spreadsheets export it.
  Csv,
};

// Csv when the name ends in ".csv" (any letter case), Tabs otherwise.
[[nodiscard]] TableSyntax SyntaxOfName(const std::string& name);

// The rows of a table file's content, in order; `name` is only for the messages. The texts
// are in `charset`, the character set of the program's text.
//
// First the bytes: a UTF-8 byte-order mark at the start is dropped; then a zero byte, or
// bytes that are not valid in `charset` (CharacterSet::FirstInvalidByte: ill-formed UTF-8,
// a lead byte without the byte that completes it; in a single-byte set every byte is
// valid), refuse the table at their line before its syntax is looked at; a content that
// looks like UTF-16 or UTF-32 (its byte-order mark, or tabs, line ends, commas or
// semicolons as 16-bit or 32-bit units) is refused at line 1 as such. In both syntaxes lines
// end at LF, one CR right before an LF (or at the very end) is part of the line end, the
// last line needs no LF and an empty line is no row. In a double-byte set the second byte of
// a character is part of it whatever its code (a backslash, in Big5 or Shift_JIS).
//
// Tabs: in a row, `\t`, `\n`, `\r` and `\\` stand for a tab, an LF, a CR and a backslash;
// every other character stands for itself. A line without a tab, with more than one tab,
// with an unknown escape or ending in a lone backslash is an error.
//
// Csv: a field in double quotes may hold commas, semicolons, CR and LF as text, and ""
// stands for one quote there; a quote inside a field that does not start with one is
// itself. A backslash is itself. The separator is the one of comma and semicolon with which
// every record has two fields; the other one is then text. When both do, or neither, the
// table is refused at the first record that reads both ways, or at the record where no
// separator is left: a record of other than two fields with either, one that needs the
// other separator than the records before it, a quote never closed (named at the line
// where its field starts) or text after a closing quote. Line numbers count the lines of
// the file, so a quoted line break moves them on.
//
// Throws TableError naming the line of the first fault.
[[nodiscard]] SubstitutionTable ParseTable(std::string_view content, TableSyntax syntax,
                                           const CharacterSet& charset, const std::string& name);

// ParseTable over the file at `path`, in the syntax of its name. Throws TableError also
// when the file cannot be read ("<path>: No such file or directory") or holds more than
// kMostTableBytes, with line() 0.
[[nodiscard]] SubstitutionTable ReadTableFile(const std::string& path, const CharacterSet& charset);

// The table in `syntax`. Tabs: one row a line, each line ending in LF, with tabs, LF, CR
// and backslashes escaped (not the second byte of a character of `charset`). Csv: every
// field in double quotes, a comma between them, each record ending in CR LF. A row whose
// two texts are both empty is not written (the window's grid always ends in one).
// ParseTable(FormatTable(t, s, c), s, c) gives t back without those rows when every text
// of t is valid in c and holds no zero byte.
[[nodiscard]] std::string FormatTable(const SubstitutionTable& table, TableSyntax syntax,
                                      const CharacterSet& charset);

// FormatTable in the syntax of the name, written to `path` through one SafeRewrite, so
// the old table stays whole until the new one is flushed. Throws FileError as
// SafeRewrite does.
void SaveTableFile(const SubstitutionTable& table, const std::string& path,
                   const CharacterSet& charset);

}  // namespace mutatesto
