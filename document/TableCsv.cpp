// SPDX-License-Identifier: GPL-3.0-or-later
#include "TableCsv.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "TableFile.h"

namespace mutatesto {
namespace {

constexpr char kQuoteOrTabs[] =
    ": put a text that holds a comma or a semicolon in double quotes, or use the tab format";

// A record that is no row of two fields, as one separator reads it.
struct CsvFault {
  std::size_t line;  // where it is told
  std::string reason;
  std::size_t fields;  // the fields counted, or 0 for a fault of the quotes
};

std::string FieldCount(std::size_t fields) {
  std::string reason = std::to_string(fields) + (fields == 1 ? " field" : " fields") +
                       " where a row has 2 (find text and replacement)";
  // More than two: a comma or a semicolon in a text, most likely.
  if (fields > 2) reason += kQuoteOrTabs;
  return reason;
}

// Reads CSV records with one separator, keeping the line count of the file.
class CsvReader final {
 public:
  CsvReader(std::string_view content, char separator, const CharacterSet& charset)
      : content_(content), separator_(separator), charset_(charset) {}

  // Every record from the start on. Throws CsvFault for the first that is no row, with
  // record_line() and record_start() telling where that record starts.
  SubstitutionTable Rows() {
    SubstitutionTable table;
    while (at_ < content_.size()) {
      if (AtLineEnd()) {
        SkipLineEnd();
        continue;
      }
      record_start_ = at_;
      record_line_ = line_;
      if (first_record_line_ == 0) first_record_line_ = line_;
      table.push_back(Record());
    }
    return table;
  }

  // The one record that starts at byte `at` of line `line`. Throws CsvFault when it is no
  // row.
  void ReadRecordAt(std::size_t at, std::size_t line) {
    at_ = record_start_ = at;
    line_ = record_line_ = line;
    (void)Record();
  }

  [[nodiscard]] std::size_t first_record_line() const { return first_record_line_; }
  [[nodiscard]] std::size_t record_line() const { return record_line_; }
  [[nodiscard]] std::size_t record_start() const { return record_start_; }

 private:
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

  // Where the character at `at` ends: in a double-byte set a lead byte and the byte after
  // it, which may have any code above 0x3F, are one.
  std::size_t NextCharacter(std::size_t at) const {
    const bool lead = charset_.IsLeadByte(static_cast<unsigned char>(content_[at]));
    return lead && at + 1 < content_.size() ? at + 2 : at + 1;
  }

  SubstitutionPair Record() {
    SubstitutionPair row;
    // Fields past the second are read and dropped, only counted: a line of nothing but
    // separators holds no string for each.
    std::size_t fields = 0;
    for (;;) {
      std::string field = Field();
      if (fields == 0) row.FindText = std::move(field);
      if (fields == 1) row.ReplaceText = std::move(field);
      ++fields;
      if (AtRecordEnd()) break;
      ++at_;  // the separator
    }
    if (at_ < content_.size()) SkipLineEnd();
    if (fields != 2) throw CsvFault{record_line_, FieldCount(fields), fields};
    return row;
  }

  // One field, leaving the reader at the separator or the line end after it.
  std::string Field() {
    if (at_ < content_.size() && content_[at_] == '"') return QuotedField();
    const std::size_t start = at_;
    while (!AtRecordEnd() && content_[at_] != separator_) at_ = NextCharacter(at_);
    return std::string(content_.substr(start, at_ - start));
  }

  std::string QuotedField() {
    const std::size_t first_line = line_;
    std::string field;
    ++at_;
    // Where the text not yet in `field` starts.
    std::size_t run = at_;
    for (;;) {
      if (at_ == content_.size()) {
        throw CsvFault{first_line,
                       "a quote opens a text that is never closed (a quote inside a quoted text "
                       "is written \"\")",
                       0};
      }
      if (content_[at_] == '"') {
        field.append(content_.substr(run, at_ - run));
        ++at_;
        if (at_ == content_.size() || content_[at_] != '"') break;
        // A doubled quote: the second one is text.
        run = at_++;
        continue;
      }
      if (content_[at_] == '\n') ++line_;
      at_ = NextCharacter(at_);
    }
    if (!AtRecordEnd() && content_[at_] != separator_) {
      throw CsvFault{
          line_, "text after the closing quote (a quote inside a quoted text is written \"\")", 0};
    }
    return field;
  }

  std::string_view content_;
  char separator_;
  const CharacterSet& charset_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
  std::size_t first_record_line_ = 0;
  std::size_t record_line_ = 0;
  std::size_t record_start_ = 0;
};

// The whole content as one separator reads it: the rows, or the first record that is no
// row.
struct CsvReading {
  SubstitutionTable rows;
  std::optional<CsvFault> fault;
  std::size_t first_record_line = 0;
  std::size_t fault_record_line = 0;
  std::size_t fault_record_start = 0;
};

CsvReading ReadWith(char separator, std::string_view content, const CharacterSet& charset) {
  CsvReader reader(content, separator, charset);
  CsvReading reading;
  try {
    reading.rows = reader.Rows();
  } catch (CsvFault& fault) {
    reading.fault = std::move(fault);
    reading.fault_record_line = reader.record_line();
    reading.fault_record_start = reader.record_start();
  }
  reading.first_record_line = reader.first_record_line();
  return reading;
}

// Of the faults of one record read with a comma and with a semicolon, the one that says
// more: a record without one of them has "1 field" with it, which tells nothing.
const CsvFault& Telling(const CsvFault& with_comma, const CsvFault& with_semicolon) {
  return with_comma.fields == 1 && with_semicolon.fields != 1 ? with_semicolon : with_comma;
}

const char* NameOf(char separator) { return separator == ',' ? "comma" : "semicolon"; }

}  // namespace

SubstitutionTable ParseCsvTable(std::string_view content, const CharacterSet& charset,
                                const std::string& name) {
  CsvReading comma = ReadWith(',', content, charset);
  CsvReading semicolon = ReadWith(';', content, charset);
  if (!comma.fault && !semicolon.fault) {
    if (comma.rows.empty()) return {};
    // Every record reads both ways, the first one too.
    throw TableError(name, comma.first_record_line,
                     std::string("2 fields with a comma and 2 with a semicolon") + kQuoteOrTabs);
  }
  if (!comma.fault) return std::move(comma.rows);
  if (!semicolon.fault) return std::move(semicolon.rows);
  if (comma.fault_record_line == semicolon.fault_record_line) {
    const CsvFault& told = Telling(*comma.fault, *semicolon.fault);
    throw TableError(name, told.line, told.reason);
  }
  // One separator failed on an earlier record than the other: the later record is where
  // no separator is left. It may read with the earlier one, or neither way.
  const bool comma_first = comma.fault_record_line < semicolon.fault_record_line;
  const CsvReading& first = comma_first ? comma : semicolon;
  const CsvReading& last = comma_first ? semicolon : comma;
  const char first_separator = comma_first ? ',' : ';';
  CsvReader alone(content, first_separator, charset);
  try {
    alone.ReadRecordAt(last.fault_record_start, last.fault_record_line);
  } catch (const CsvFault& fault) {
    const CsvFault& told = comma_first ? Telling(fault, *last.fault) : Telling(*last.fault, fault);
    throw TableError(name, told.line, told.reason);
  }
  throw TableError(name, last.fault_record_line,
                   std::string("2 fields only with a ") + NameOf(first_separator) + ", and line " +
                       std::to_string(first.fault_record_line) + " only with a " +
                       NameOf(comma_first ? ';' : ',') + kQuoteOrTabs);
}

}  // namespace mutatesto
