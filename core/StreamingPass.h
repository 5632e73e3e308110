// SPDX-License-Identifier: GPL-3.0-or-later
// Running a whole table of find/replace pairs over a text that comes in pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Case.h"
#include "CharacterSet.h"
#include "CompiledTable.h"
#include "SubstitutionPass.h"

namespace mutatesto {

class RowFilter;

// The pass of RunSubstitutionPass over a text given a piece at a time, whose result comes
// out a piece at a time: the same bytes and the same row counts, whatever the pieces. Each
// row holds back only the few bytes at the end of what it has seen that an occurrence could
// still start in, so the whole text is never in memory at once and the pieces stay in the
// processor's cache from row to row.
//
// Ignoring case, each row searches the upper-case image of the text that reaches it, made
// as the text comes: the image of a character that may still run on past the bytes so far
// is made once the next bytes have come. In a set with lead bytes a row cuts what it holds
// back where a character begins, so that its search tells characters apart as the search
// over the whole text would.
//
// A long table is filtered: a row runs only from the moment its find text is seen in the
// text that reaches it (in the text as it comes, or around a change of an earlier row), and
// passes the bytes on untouched until then; ignoring case, its find text's image is seen in
// the image of that text. So that a row switched on late still sees every byte of its first
// occurrence, the text as it comes and the output of each running row are held back by the
// filter's reach (the longest find text, and ignoring case the bytes of the characters
// around it) and four bytes more, cut where a character begins. A row holds nothing until
// it runs, so a table of thousands of rows costs a pass over a small text little more than
// the rows that run.
class StreamingPass final {
 public:
  // Whether every table in `charset` streams, a long one whose rows are filtered too, matching
  // exactly or ignoring case: in a set without lead bytes, where a row switched on late tells
  // from the few bytes around a candidate whether it begins inside a character.
  [[nodiscard]] static bool CanStream(const CharacterSet& charset);
  // Whether `table` streams: as above, or any table whose rows are never filtered.
  [[nodiscard]] static bool CanStream(const CompiledTable& table);

  static constexpr std::size_t kSizeNotKnown = static_cast<std::size_t>(-1);

  // The rows of `table`, which CanStream, from `begin` to before `end`. `text_size`, when
  // known, tells whether a filter of the rows pays.
  StreamingPass(const CompiledTable& table, std::size_t begin, std::size_t end,
                std::size_t text_size = kSizeNotKnown);
  // All the rows of `table`.
  explicit StreamingPass(const CompiledTable& table, std::size_t text_size = kSizeNotKnown);
  ~StreamingPass();
  StreamingPass(const StreamingPass&) = delete;
  StreamingPass& operator=(const StreamingPass&) = delete;

  // Takes the next bytes of the text and appends to `result` the bytes of the result that
  // no later byte can change.
  void Feed(std::string_view bytes, std::string& result);

  // Ends the text: appends the rest of the result.
  void Finish(std::string& result);

  // How many occurrences each of the pass's rows has replaced so far, in table order.
  [[nodiscard]] const std::vector<std::size_t>& RowCounts() const { return row_counts_; }
  // Their sum.
  [[nodiscard]] std::size_t Replaced() const { return replaced_; }

  // The bytes reserved by all rows for what they hold back: bounded by the find texts,
  // whatever the size of the pieces.
  [[nodiscard]] std::size_t HeldCapacity() const;

 private:
  // A row that runs.
  struct Row {
    std::size_t table_row = 0;
    std::string_view find;  // as searched: its image, ignoring case
    std::string_view replace;
    std::string held;  // bytes seen but not settled yet
    // Ignoring case: the image of the front of `held` up to where the last character that
    // may still run on begins, and, when the row before handed it over, the image of the
    // rest (empty otherwise).
    std::string held_image;
    std::string pending_image;
    // Ignoring case in a set without lead bytes the row hands the next one the image of its
    // output: the image of its input with the replacement's image put in at each
    // occurrence. That is exact except where a UTF-8 character runs across an edge of a
    // replacement: into one that begins with a continuation byte, or out of one into the
    // continuation bytes after it (up to `inexact_until` bytes of output). The next row
    // makes the image of an output that is not exact itself; a character that the end of
    // an output cuts it holds back (see SettledImage) and so makes its image again too.
    std::string replace_image;
    bool hands_image = false;
    bool replace_runs_on = false;  // the replacement begins with a continuation byte
    std::uint64_t output_done = 0;
    std::uint64_t inexact_until = 0;
    // With a filter: the end of its output not passed on yet, and whether a change near
    // that end still needs a look at the bytes after it. Ignoring case, its image, and
    // whether that is exact.
    std::string output_held;
    bool look_behind_output_held = false;
    std::string output_held_image;
    bool output_held_image_exact = true;
  };

  // Whether the text goes on after the bytes a step is given.
  enum class TextEnd { Ahead, Reached };

  void Run(std::string_view bytes, TextEnd text_end, std::string& result);
  void RunFiltered(std::string_view bytes, TextEnd text_end, std::string& result);
  // Runs `row` over its next bytes, whose image ignoring case is `bytes_image` when the row
  // before handed it over, and appends its output to `out`. With `out_image`, appends the
  // output's image there and returns whether it is exact.
  bool RunRow(Row& row, std::string_view bytes, std::optional<std::string_view> bytes_image,
              TextEnd text_end, std::string& out, std::string* out_image = nullptr,
              std::vector<std::size_t>* changes = nullptr);
  // Marks the rows that may occur around the changes a row made to `out`, and holds back
  // its end; returns how many bytes from the front are passed on.
  std::size_t PassOn(Row& row, std::string& out, std::size_t held_before,
                     const std::vector<std::size_t>& changes, TextEnd text_end);

  [[nodiscard]] std::size_t KeepFrom(std::string_view haystack, std::size_t read,
                                     std::size_t keep) const;
  [[nodiscard]] std::string_view ImageOf(Row& row, std::string_view text,
                                         std::optional<std::string_view> bytes_image,
                                         TextEnd text_end);
  // Makes in `image` the image of `text`, which begins where a character begins, as far as
  // no later byte changes it, or whole at the text's end: `front_image`, the image of its
  // front made before, and that of the rest made now.
  void SettledImageOf(std::string_view front_image, std::string_view text, TextEnd text_end,
                      std::string& image) const;

  Row RowAt(std::size_t table_row) const;

  CompiledTable table_;
  const CharacterSet& charset_;
  Case match_;
  std::size_t begin_;
  std::size_t end_;
  // Without a filter every row with a find text, with one those that run so far: in order.
  std::vector<Row> rows_;
  std::vector<std::size_t> row_counts_;
  std::size_t replaced_ = 0;
  std::string between_[2];         // what one row gives the next
  std::string joined_;             // a row's held bytes and the new ones, for one row at a time
  std::string image_;              // ignoring case: their image, for one row at a time
  std::string between_images_[2];  // ignoring case: the images of between_
  // With a filter: the scan, the bytes held back at the entrance, and how many are held.
  std::unique_ptr<RowFilter> filter_;  // over the rows from begin_
  std::string entrance_;
  std::string entrance_image_;  // ignoring case: the settled image of the front of entrance_
  std::size_t hold_ = 0;
  std::vector<std::size_t> changes_;
};

}  // namespace mutatesto
