// SPDX-License-Identifier: GPL-3.0-or-later
// Running a whole table of find/replace pairs over a text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "CharacterSet.h"

namespace mutatesto {

struct SubstitutionPair {
  std::string FindText;
  std::string ReplaceText;
};

using SubstitutionTable = std::vector<SubstitutionPair>;

enum class PassDirection { Forward, Reverse };
enum class PassOutcome { Changed, NotFound };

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

// Applies every pair in table order to the output of the pair before it: Forward
// replaces FindText by ReplaceText, Reverse ReplaceText by FindText (same row order).
// Letters compare through `charset`'s upper-case image when `ignore_case`, and no match
// begins on the trail byte of one of its two-byte characters. The outcome compares the
// result with `text` byte for byte. `progress`, when given, hears how far the pass has come.
// Never fails.
[[nodiscard]] PassResult RunSubstitutionPass(std::string_view text, const SubstitutionTable& table,
                                             bool ignore_case, PassDirection direction,
                                             const CharacterSet& charset,
                                             const PassProgress& progress = nullptr);

// The same pass over a text the caller gives up: the rows edit `text` itself, with no copy,
// and what it holds beyond its size is room to grow. The former text is not kept, so the
// outcome is Changed as soon as a row replaced something, also when later rows undid it.
[[nodiscard]] PassResult RunSubstitutionPassInPlace(std::string text,
                                                    const SubstitutionTable& table,
                                                    bool ignore_case, PassDirection direction,
                                                    const CharacterSet& charset,
                                                    const PassProgress& progress = nullptr);

}  // namespace mutatesto
