// SPDX-License-Identifier: GPL-3.0-or-later
#include "TableFile.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "FileError.h"
#include "SafeRewrite.h"
#include "SourceFile.h"
#include "TableBytes.h"
#include "TableCsv.h"

namespace mutatesto {
namespace {

// Tables exported from spreadsheets often start with one.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

std::string Located(const std::string& name, std::size_t line, const std::string& reason) {
  if (line == 0) return name + ": " + reason;
  return name + ":" + std::to_string(line) + ": " + reason;
}

// What follows a backslash that starts no escape, as the message shows it: a character
// that prints as itself (with its second byte, in a double-byte set), otherwise words.
std::string ShownAfterBackslash(std::string_view rest, const CharacterSet& charset) {
  const auto byte = static_cast<unsigned char>(rest[0]);
  switch (byte) {
    case '\t':
      return " followed by a tab";
    case ' ':
      return " followed by a space";
    case '\r':
      return " followed by a carriage return";
    default:
      break;
  }
  const std::size_t length = charset.ValidCharacterLength(rest);
  // Control bytes (C0, DEL, and C1 in a single-byte set) would be commands to a terminal.
  const bool control =
      byte < 0x20 || byte == 0x7F ||
      (charset.kind() == CharacterSet::Kind::SingleByte && byte >= 0x80 && byte < 0xA0);
  if (control || length == 0) {
    char hex[24];
    std::snprintf(hex, sizeof hex, " followed by byte 0x%02X", byte);
    return hex;
  }
  return std::string(rest.substr(0, length));
}

// The row of one line of the tab syntax that is not empty; throws what is wrong with it.
SubstitutionPair ParseTabRow(std::string_view line, std::size_t number, const CharacterSet& charset,
                             const std::string& name) {
  SubstitutionPair row;
  std::string* field = &row.FindText;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char byte = line[i];
    if (charset.IsLeadByte(static_cast<unsigned char>(byte)) && i + 1 < line.size()) {
      // The second byte may have the code of a backslash: it is part of the character.
      *field += line.substr(i, 2);
      ++i;
    } else if (byte == '\t') {
      if (field == &row.ReplaceText) {
        throw TableError(name, number, "more than one tab (a tab inside a text is written \\t)");
      }
      field = &row.ReplaceText;
    } else if (byte != '\\') {
      *field += byte;
    } else if (++i == line.size()) {
      throw TableError(name, number,
                       "a lone backslash ends the line (a backslash is written \\\\)");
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
          throw TableError(name, number,
                           "unknown escape \\" + ShownAfterBackslash(line.substr(i), charset) +
                               " (the escapes are \\t, \\n, \\r and \\\\)");
      }
    }
  }
  if (field == &row.FindText) {
    throw TableError(name, number, "no tab between the find text and the replacement");
  }
  return row;
}

SubstitutionTable ParseTabs(std::string_view content, const CharacterSet& charset,
                            const std::string& name) {
  SubstitutionTable table;
  std::size_t number = 0;
  while (!content.empty()) {
    ++number;
    const std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    table.push_back(ParseTabRow(line, number, charset, name));
  }
  return table;
}

}  // namespace

TableError::TableError(std::string name, std::size_t line, std::string reason)
    : std::runtime_error(Located(name, line, reason)), line_(line), reason_(std::move(reason)) {}

TableSyntax SyntaxOfName(const std::string& name) {
  constexpr std::string_view kCsv = ".csv";
  if (name.size() < kCsv.size()) return TableSyntax::Tabs;
  const std::string_view end = std::string_view(name).substr(name.size() - kCsv.size());
  for (std::size_t i = 0; i < kCsv.size(); ++i) {
    // ASCII only: the locale must not decide what a file name's ending is.
    const char byte =
        end[i] >= 'A' && end[i] <= 'Z' ? static_cast<char>(end[i] - 'A' + 'a') : end[i];
    if (byte != kCsv[i]) return TableSyntax::Tabs;
  }
  return TableSyntax::Csv;
}

SubstitutionTable ParseTable(std::string_view content, TableSyntax syntax,
                             const CharacterSet& charset, const std::string& name) {
  if (content.starts_with(kUtf8ByteOrderMark)) content.remove_prefix(kUtf8ByteOrderMark.size());
  CheckTableBytes(content, charset, name);
  if (syntax == TableSyntax::Csv) return ParseCsvTable(content, charset, name);
  return ParseTabs(content, charset, name);
}

SubstitutionTable ReadTableFile(const std::string& path, const CharacterSet& charset) {
  std::string content;
  try {
    content = ReadAnyFile(path, kMostTableBytes);
  } catch (const FileError& error) {
    throw TableError(
        path, 0,
        error.code().value() == EFBIG ? "larger than a table may be (256 MiB)" : error.Reason());
  }
  return ParseTable(content, SyntaxOfName(path), charset, path);
}

namespace {

std::string FormatTabs(const SubstitutionTable& table, const CharacterSet& charset) {
  std::string text;
  for (const SubstitutionPair& row : table) {
    if (row.FindText.empty() && row.ReplaceText.empty()) continue;
    // A first find text that starts with a byte-order mark would lose it on reading, and
    // the format has no escape for it: one more mark in front is what the reader drops.
    if (text.empty() && row.FindText.starts_with(kUtf8ByteOrderMark)) text = kUtf8ByteOrderMark;
    for (const std::string* field : {&row.FindText, &row.ReplaceText}) {
      for (std::size_t i = 0; i < field->size(); ++i) {
        const char byte = (*field)[i];
        // A second byte with the code of a backslash stays one: the reader takes it so.
        if (charset.IsLeadByte(static_cast<unsigned char>(byte)) &&
            charset.ValidCharacterLength(std::string_view(*field).substr(i)) == 2) {
          text.append(*field, i, 2);
          ++i;
          continue;
        }
        switch (byte) {
          case '\t':
            text += "\\t";
            break;
          case '\n':
            text += "\\n";
            break;
          case '\r':
            text += "\\r";
            break;
          case '\\':
            text += "\\\\";
            break;
          default:
            text += byte;
        }
      }
      text += field == &row.FindText ? '\t' : '\n';
    }
  }
  return text;
}

// Every field in quotes, so that commas, semicolons, quotes and line breaks in a text never
// need a second look; records end in CR LF, as spreadsheets write them.
std::string FormatCsv(const SubstitutionTable& table) {
  std::string text;
  for (const SubstitutionPair& row : table) {
    if (row.FindText.empty() && row.ReplaceText.empty()) continue;
    for (const std::string* field : {&row.FindText, &row.ReplaceText}) {
      text += '"';
      for (const char byte : *field) {
        if (byte == '"') text += '"';
        text += byte;
      }
      text += '"';
      text += field == &row.FindText ? "," : "\r\n";
    }
  }
  return text;
}

}  // namespace

std::string FormatTable(const SubstitutionTable& table, TableSyntax syntax,
                        const CharacterSet& charset) {
  return syntax == TableSyntax::Csv ? FormatCsv(table) : FormatTabs(table, charset);
}

void SaveTableFile(const SubstitutionTable& table, const std::string& path,
                   const CharacterSet& charset) {
  SafeRewrite file = SafeRewrite::Begin(FileAt::FromPath(path));
  file.Append(FormatTable(table, SyntaxOfName(path), charset));
  file.Commit();
}

}  // namespace mutatesto
