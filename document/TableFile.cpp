// SPDX-License-Identifier: GPL-3.0-or-later
#include "TableFile.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "FileError.h"
#include "FileReplacement.h"
#include "SourceFile.h"

namespace mutatesto {
namespace {

// Tables exported from spreadsheets often start with one.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

std::string Located(const std::string& name, std::size_t line, const std::string& reason) {
  if (line == 0) return name + ": " + reason;
  return name + ":" + std::to_string(line) + ": " + reason;
}

// A byte as a message shows it: itself when printable ASCII, otherwise in hexadecimal.
std::string Shown(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  if (value > 0x20 && value < 0x7F) return std::string(1, byte);
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", value);
  return hex;
}

// The row of one line of the tab syntax that is not empty; throws what is wrong with it.
SubstitutionPair ParseTabRow(std::string_view line, std::size_t number, const std::string& name) {
  SubstitutionPair row;
  std::string* field = &row.FindText;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char byte = line[i];
    if (byte == '\t') {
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
          throw TableError(
              name, number,
              "unknown escape \\" + Shown(line[i]) + " (the escapes are \\t, \\n, \\r and \\\\)");
      }
    }
  }
  if (field == &row.FindText) {
    throw TableError(name, number, "no tab between the find text and the replacement");
  }
  return row;
}

SubstitutionTable ParseTabs(std::string_view content, const std::string& name) {
  SubstitutionTable table;
  std::size_t number = 0;
  while (!content.empty()) {
    ++number;
    const std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    table.push_back(ParseTabRow(line, number, name));
  }
  return table;
}

// Reads CSV records one after the other, keeping the line count of the file.
class CsvReader final {
 public:
  CsvReader(std::string_view content, const std::string& name) : content_(content), name_(name) {}

  SubstitutionTable Rows() {
    SubstitutionTable table;
    while (at_ < content_.size()) {
      if (AtLineEnd()) {
        SkipLineEnd();
        continue;
      }
      table.push_back(Record());
    }
    return table;
  }

 private:
  static constexpr char kUnknown = 0;

  // A CR counts as a line end only before an LF or at the very end; elsewhere it is text,
  // as in the tab syntax.
  bool AtLineEnd() const {
    const char byte = content_[at_];
    return byte == '\n' ||
           (byte == '\r' && (at_ + 1 == content_.size() || content_[at_ + 1] == '\n'));
  }

  void SkipLineEnd() {
    if (content_[at_] == '\r') ++at_;
    if (at_ < content_.size()) {
      ++at_;
      ++line_;
    }
  }

  bool AtRecordEnd() const { return at_ == content_.size() || AtLineEnd(); }

  // Until the first record has shown one, either separator is one.
  bool AtSeparator() const {
    const char byte = content_[at_];
    if (separator_ != kUnknown) return byte == separator_;
    return byte == ',' || byte == ';';
  }

  SubstitutionPair Record() {
    const std::size_t first_line = line_;
    SubstitutionPair row;
    // Only counted past the second: a line of nothing but commas must not hold a string
    // for each.
    std::size_t fields = 0;
    for (;;) {
      std::string field = Field();
      if (fields == 0) row.FindText = std::move(field);
      if (fields == 1) row.ReplaceText = std::move(field);
      ++fields;
      if (AtRecordEnd()) break;
      if (separator_ == kUnknown) separator_ = content_[at_];
      ++at_;
    }
    if (at_ < content_.size()) SkipLineEnd();
    // A first record without either separator has one field and fails below anyway.
    if (separator_ == kUnknown) separator_ = ',';
    if (fields != 2) {
      throw TableError(name_, first_line,
                       std::to_string(fields) + (fields == 1 ? " field" : " fields") +
                           " where a row has 2 (find text and replacement)");
    }
    return row;
  }

  // One field, leaving the reader at the separator or the line end after it.
  std::string Field() {
    std::string field;
    if (at_ < content_.size() && content_[at_] == '"') return QuotedField();
    while (!AtRecordEnd() && !AtSeparator()) field += content_[at_++];
    return field;
  }

  std::string QuotedField() {
    const std::size_t first_line = line_;
    std::string field;
    ++at_;
    for (;;) {
      if (at_ == content_.size()) {
        throw TableError(name_, first_line,
                         "a quote opens a text that is never closed (a quote inside a quoted "
                         "text is written \"\")");
      }
      const char byte = content_[at_++];
      if (byte == '"') {
        if (at_ == content_.size() || content_[at_] != '"') break;
        ++at_;
      } else if (byte == '\n') {
        ++line_;
      }
      field += byte;
    }
    if (!AtRecordEnd() && !AtSeparator()) {
      throw TableError(name_, line_,
                       "text after the closing quote (a quote inside a quoted text is written "
                       "\"\")");
    }
    return field;
  }

  std::string_view content_;
  const std::string& name_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
  char separator_ = kUnknown;
};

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
                             const std::string& name) {
  if (content.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
    content.remove_prefix(kUtf8ByteOrderMark.size());
  }
  if (syntax == TableSyntax::Csv) return CsvReader(content, name).Rows();
  return ParseTabs(content, name);
}

SubstitutionTable ReadTableFile(const std::string& path) {
  std::string content;
  try {
    content = ReadAnyFile(path, kMostTableBytes);
  } catch (const FileError& error) {
    throw TableError(
        path, 0,
        error.code().value() == EFBIG ? "larger than a table may be (256 MiB)" : error.Reason());
  }
  return ParseTable(content, SyntaxOfName(path), path);
}

namespace {

std::string FormatTabs(const SubstitutionTable& table) {
  std::string text;
  for (const SubstitutionPair& row : table) {
    if (row.FindText.empty() && row.ReplaceText.empty()) continue;
    // A first find text that starts with a byte-order mark would lose it on reading, and
    // the format has no escape for it: one more mark in front is what the reader drops.
    if (text.empty() && row.FindText.starts_with(kUtf8ByteOrderMark)) text = kUtf8ByteOrderMark;
    for (const std::string* field : {&row.FindText, &row.ReplaceText}) {
      for (const char byte : *field) {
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

std::string FormatTable(const SubstitutionTable& table, TableSyntax syntax) {
  return syntax == TableSyntax::Csv ? FormatCsv(table) : FormatTabs(table);
}

void SaveTableFile(const SubstitutionTable& table, const std::string& path) {
  FileReplacement file = FileReplacement::Begin(FileAt::FromPath(path));
  file.Append(FormatTable(table, SyntaxOfName(path)));
  file.Commit();
}

}  // namespace mutatesto
