// SPDX-License-Identifier: GPL-3.0-or-later
// A pass run a piece at a time: the text taken from a source, the result handed to a sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CompiledTable.h"
#include "SubstitutionPass.h"

namespace mutatesto {

// The text is taken this much at a time: small enough for all rows to find the piece in the
// processor's cache (a megabyte ran a tenth slower over ten rows), large enough that the
// rows' work on each piece hides the cost of a piece.
inline constexpr std::size_t kPassPiece = std::size_t{128} << 10;

// From this size of text on its rows are shared out between two threads: below it the
// second thread's start and the hand-over of the pieces cost more than half the rows' work
// saves.
inline constexpr std::uint64_t kTwoThreadsFrom = std::uint64_t{8} << 20;

// Where a pass run in pieces takes its text from: the text in memory, a file being read.
class PassSource {
 public:
  virtual ~PassSource() = default;

  // The next bytes of the text, at most `most` of them; none once the text has ended. They
  // stay where they are until the next call. A failure thrown here stops the pass and is
  // thrown by RunInPieces.
  [[nodiscard]] virtual std::string_view Next(std::size_t most) = 0;
};

// The source of a text already in memory, which stays as it is while the pass runs.
class TextInMemory final : public PassSource {
 public:
  explicit TextInMemory(std::string_view text) : rest_(text) {}

  [[nodiscard]] std::string_view Next(std::size_t most) override {
    const std::string_view piece = rest_.substr(0, most);
    rest_.remove_prefix(piece.size());
    return piece;
  }

 private:
  std::string_view rest_;
};

// How far a pass run in pieces has come when its result grows.
struct PassSoFar {
  // Occurrences replaced so far by all rows. While it is 0 the result so far holds the
  // text's own bytes.
  std::size_t replaced = 0;
  // The bytes of the text taken from the source so far.
  std::uint64_t text_done = 0;
  // The result is whole: nothing comes after it.
  bool ended = false;
};

// Where the result of a pass run in pieces goes: kept whole, written to a file, handed to
// another thread, or only looked at. Called on the thread that called RunInPieces.
class PassSink {
 public:
  virtual ~PassSink() = default;

  // The string the pass appends the result to as it comes, the same one every time: the
  // sink's own, so that it decides what room to keep for it. Asked before the first Grown.
  [[nodiscard]] virtual std::string& Result() = 0;

  // The result has grown: Result() holds the bytes of it that the sink has not taken out,
  // and no later byte of the text changes them. The sink may take any part of them from the
  // front, or all of them, or leave them to take more at once later; once `so_far.ended`
  // what it leaves is the rest of the result. A failure thrown here stops the pass and is
  // thrown by RunInPieces.
  virtual void Grown(const PassSoFar& so_far) = 0;
};

// Whether RunInPieces can run the passes of `table`: those of a table whose rows are never
// filtered, and those in a set without lead bytes, matching exactly or ignoring case.
[[nodiscard]] bool CanRunInPieces(const CompiledTable& table);

// Runs the pass of `table` (one that CanRunInPieces) over the text `source` gives, a piece
// at a time, all rows over one piece then over the next, and hands the result to `sink` as
// it comes: the same bytes and row counts as RunSubstitutionPass, whatever the pieces.
// `text_size` is the size of the text (what a long table's filter and a second thread are
// chosen by). A large text's rows are shared out between this thread and another: the
// source and the first half of the rows there, the second half and the sink here.
// `progress`, when given, hears here how many bytes of the text are done, about every
// hundredth. Returns each row's count of replacements. Throws what the source or the sink
// threw, std::system_error when no thread can be started, std::bad_alloc; once it returns
// or throws, neither is called again.
[[nodiscard]] std::vector<std::size_t> RunInPieces(PassSource& source, PassSink& sink,
                                                   const CompiledTable& table,
                                                   std::uint64_t text_size,
                                                   const PassProgress& progress = nullptr);

}  // namespace mutatesto
