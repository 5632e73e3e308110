// SPDX-License-Identifier: GPL-3.0-or-later
#include "TableFile.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "FileError.h"
#include "SourceFile.h"

namespace mutatesto::batch {
namespace {

// Tables exported from spreadsheets often start with one.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// A byte as a message shows it: itself when printable ASCII, otherwise in hexadecimal.
std::string Shown(char byte) {
  // char may be signed: without this a byte such as 0xE9 could be negative and print as more than
  // two digits.
  const auto value = static_cast<unsigned char>(byte);
  if (value > 0x20 && value < 0x7F) return std::string(1, byte);
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", value);
  return hex;
}

// The row of one line that is not empty; throws the message of what is wrong with it.
SubstitutionPair ParseRow(std::string_view line) {
  SubstitutionPair row;
  // Doubles as the parser's state: on FindText no tab has come yet, on ReplaceText one has.
  std::string* field = &row.FindText;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char byte = line[i];
    if (byte == '\t') {
      if (field == &row.ReplaceText) {
        throw TableError("more than one tab (a tab inside a text is written \\t)");
      }
      field = &row.ReplaceText;
    } else if (byte != '\\') {
      *field += byte;
    } else if (++i == line.size()) {
      // The ++i has moved on to the escaped byte, so past this check line[i] is in range.
      throw TableError("a lone backslash ends the line (a backslash is written \\\\)");
    } else {
      switch (line[i]) {
        case 't':
          *field += '\t';
          break;
        case 'n':
          *field += '\n';
          break;
        case 'r':
          *field += '\r';
          break;
        case '\\':
          *field += '\\';
          break;
        default:
          throw TableError("unknown escape \\" + Shown(line[i]) +
                           " (the escapes are \\t, \\n, \\r and \\\\)");
      }
    }
  }
  // An escaped tab does not count as the separator. A line that ends in its tab passes, with an
  // empty replacement.
  if (field == &row.FindText) {
    throw TableError("no tab between the find text and the replacement");
  }
  return row;
}

}  // namespace

SubstitutionTable ParseTable(std::string_view content, const std::string& name) {
  SubstitutionTable table;
  if (content.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
    content.remove_prefix(kUtf8ByteOrderMark.size());
  }
  std::size_t line_number = 0;
  while (!content.empty()) {
    // Counted before empty lines are skipped, so that a message gives the line's place in the
    // file.
    ++line_number;
    const std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    // Without an LF `end` is npos, and npos + 1 would wrap to 0: nothing would be removed and the
    // loop would not end.
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    // Only one CR goes: of two before the LF, the first stays in the row. A line of a lone CR
    // becomes empty and is skipped.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    try {
      table.push_back(ParseRow(line));
    } catch (const TableError& error) {
      throw TableError(name + ":" + std::to_string(line_number) + ": " + error.what());
    }
  }
  return table;
}

SubstitutionTable ReadTableFile(const std::string& path) {
  std::string content;
  try {
    content = ReadAnyFile(path, kMostTableBytes);
  } catch (const FileError& error) {
    // The size in the message is written out by hand, so it must change with kMostTableBytes.
    throw TableError(
        path + ": " +
        (error.code().value() == EFBIG ? "larger than a table may be (256 MiB)" : error.Reason()));
  }
  return ParseTable(content, path);
}

}  // namespace mutatesto::batch
