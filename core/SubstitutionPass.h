// SPDX-License-Identifier: GPL-3.0-or-later
// Running a whole table of find/replace pairs over a text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Case.h"
#include "CharacterSet.h"

namespace mutatesto {

class CompiledTable;

struct SubstitutionPair {
  std::string FindText;
  std::string ReplaceText;
  friend bool operator==(const SubstitutionPair&, const SubstitutionPair&) = default;
};

using SubstitutionTable = std::vector<SubstitutionPair>;

enum class PassDirection { Forward, Reverse };

// What a pass found: Changed, the result differs from the text; Replaced, rows replaced
// something, but whether later rows undid it is not known (a pass that kept no copy of the
// text to compare with); NotFound, the result is the text.
enum class PassOutcome { Changed, Replaced, NotFound };

struct PassResult {
  std::string Text;
  PassOutcome Outcome;
  // How many occurrences each row replaced, one count per table row in table order (0 for a
  // row with an empty find text). Rows that undo each other still count.
  std::vector<std::size_t> RowCounts;
};

// How far a pass has come: before each row, the row's number (from 1) of all rows; or, in a
// pass that runs all rows over one piece of the text after the other, the bytes of the text
// done of all its bytes. A step's total is never 0 and `done` never exceeds it, so a share
// done is always done / total: an empty text is told in no step of bytes, and a table of no
// rows in no step of rows.
struct PassStep {
  enum class Measure { Rows, Bytes };
  Measure measure;
  std::size_t done;
  std::size_t total;
  friend bool operator==(const PassStep&, const PassStep&) = default;
};

// Told of the pass's steps, on the caller's thread.
using PassProgress = std::function<void(const PassStep& step)>;

// Applies every row of `table` in table order to the output of the row before it: Forward
// replaces FindText by ReplaceText, Reverse ReplaceText by FindText (same row order), as the
// table was compiled. Letters compare through the character set's upper-case image under
// Case::Ignore, and no match begins on the trail byte of one of its two-byte characters.
// The outcome compares the result with `text` byte for byte: Changed or NotFound.
// `progress`, when given, hears how far the pass has come. Never fails.
[[nodiscard]] PassResult RunSubstitutionPass(std::string_view text, const CompiledTable& table,
                                             const PassProgress& progress = nullptr);

// The same pass with `table` compiled for this pass alone.
[[nodiscard]] PassResult RunSubstitutionPass(std::string_view text, const SubstitutionTable& table,
                                             Case match, PassDirection direction,
                                             const CharacterSet& charset,
                                             const PassProgress& progress = nullptr);

// The same pass over a text the caller gives up: the rows edit `text` itself, with no copy,
// and what it holds beyond its size is room to grow. The former text is not kept, so the
// outcome is Replaced as soon as a row replaced something, also when later rows undid it,
// and NotFound otherwise.
[[nodiscard]] PassResult RunSubstitutionPassInPlace(std::string text, const CompiledTable& table,
                                                    const PassProgress& progress = nullptr);

// The same pass in place with `table` compiled for this pass alone.
[[nodiscard]] PassResult RunSubstitutionPassInPlace(std::string text,
                                                    const SubstitutionTable& table, Case match,
                                                    PassDirection direction,
                                                    const CharacterSet& charset,
                                                    const PassProgress& progress = nullptr);

}  // namespace mutatesto
