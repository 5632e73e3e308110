// SPDX-License-Identifier: GPL-3.0-or-later
// The cuts of very long lines: display and text positions, and edits, against a plain model.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "MemoLineCuts.h"

namespace mutatesto {
namespace {

// The display bytes, with '#' for a break and '.' for a text byte.
struct PlainModel {
  // A break takes one display position but no text position: "..#." has four display bytes and
  // three text bytes.
  std::string shown;

  // Subtracts the breaks strictly before `display`, so a break and the byte after it share one
  // text position: in "..#." both 2 and 3 give 2.
  [[nodiscard]] long TextFromDisplay(long display) const {
    return display - static_cast<long>(std::count(shown.begin(), shown.begin() + display, '#'));
  }
  // One text position at a break has two display positions, and `after_break` picks which: in
  // "..#." text 2 gives 3 when true, 2 when false. A position past the text gives -1.
  [[nodiscard]] long DisplayFromText(long text, bool after_break) const {
    long seen = 0;
    // Runs one past the last byte, so that the end of the text has an answer too.
    for (long d = 0; d <= static_cast<long>(shown.size()); ++d) {
      const bool is_break = d < static_cast<long>(shown.size()) && shown[d] == '#';
      if (seen == text && !(after_break && is_break)) return d;
      if (!is_break) ++seen;
    }
    return -1;
  }
};

// The ASSERT macros return from this function only, so the caller has to look for a fatal failure
// itself.
void ExpectSame(const MemoLineCuts& cuts, const PlainModel& model, const std::string& step) {
  SCOPED_TRACE(step);
  const long breaks = static_cast<long>(std::count(model.shown.begin(), model.shown.end(), '#'));
  ASSERT_EQ(static_cast<long>(cuts.size()), breaks);
  // Index of the next break in the table, which must list them in ascending display order.
  std::size_t i = 0;
  for (long d = 0; d < static_cast<long>(model.shown.size()); ++d) {
    ASSERT_EQ(cuts.IsBreak(d), model.shown[d] == '#') << d;
    ASSERT_EQ(cuts.TextFromDisplay(d), model.TextFromDisplay(d)) << d;
    if (model.shown[d] == '#') {
      ASSERT_EQ(cuts.Break(i), d);
      ASSERT_EQ(cuts.Cut(i), model.TextFromDisplay(d));
      ++i;
    }
  }
  const long text_size = static_cast<long>(model.shown.size()) - breaks;
  for (long t = 0; t <= text_size; ++t) {
    ASSERT_EQ(cuts.DisplayFromText(t), model.DisplayFromText(t, true)) << t;
    ASSERT_EQ(cuts.DisplayEndFromText(t), model.DisplayFromText(t, false)) << t;
  }
  // The text read from any display range leaves out exactly the breaks.
  const long size = static_cast<long>(model.shown.size());
  for (const auto& [from, to] : {std::pair{0L, size}, std::pair{size / 3, size - size / 4}}) {
    std::string out;
    // The view carries no position of its own, so `from` tells the table where its first byte lies
    // in the display.
    cuts.AppendText(std::string_view(model.shown).substr(from, to - from), from, out);
    ASSERT_EQ(out.find('#'), std::string::npos);
    ASSERT_EQ(static_cast<long>(out.size()),
              model.TextFromDisplay(to) - model.TextFromDisplay(from));
  }
}

TEST(MemoLineCutsTest, PositionsAndEditsFollowAPlainModel) {
  std::mt19937 random(28);
  for (int document = 0; document < 30; ++document) {
    MemoLineCuts cuts;
    PlainModel model;
    // Edits near each other and far apart, so that the lazy shift moves both ways.
    for (int step = 0; step < 120; ++step) {
      const long size = static_cast<long>(model.shown.size());
      const long at = std::uniform_int_distribution<long>(0, size)(random);
      // 0 inserts text alone, 1 text with breaks, 2 and 3 remove; a removal from an empty model
      // changes nothing.
      const int kind = std::uniform_int_distribution<int>(0, 3)(random);
      std::string what;
      if (kind <= 1) {
        // Bytes in, some of them breaks (none next to another break, as a cut never is).
        const long length = std::uniform_int_distribution<long>(1, 12)(random);
        std::string bytes(static_cast<std::size_t>(length), '.');
        std::vector<long> breaks;
        if (kind == 1) {
          // Offsets count from the start of the inserted bytes: a length of 8 gives 1, 4 and 7, a
          // length of 1 none.
          for (long b = 1; b < length; b += 3) {
            bytes[static_cast<std::size_t>(b)] = '#';
            breaks.push_back(b);
          }
        }
        cuts.Inserted(at, length, breaks);
        model.shown.insert(static_cast<std::size_t>(at), bytes);
        what = "insert " + bytes + " at " + std::to_string(at);
      } else if (size > 0) {
        // Zero is possible, and certain when `at` is the end; no break may then be reported.
        const long length =
            std::uniform_int_distribution<long>(0, std::min(size - at, 20L))(random);
        const std::vector<long> gone = cuts.Removed(at, length);
        std::vector<long> expected;
        // Read before the erase below, while the model still holds the bytes. Offsets count from
        // `at`, as in the result of Removed.
        for (long b = 0; b < length; ++b) {
          if (model.shown[static_cast<std::size_t>(at + b)] == '#') expected.push_back(b);
        }
        EXPECT_EQ(gone, expected);
        model.shown.erase(static_cast<std::size_t>(at), static_cast<std::size_t>(length));
        what = "remove " + std::to_string(length) + " at " + std::to_string(at);
      }
      ExpectSame(cuts, model,
                 "document " + std::to_string(document) + " step " + std::to_string(step) + ": " +
                     what + " -> " + model.shown);
      // Stops at the first mismatch, since later steps would build on a table that already
      // differs.
      if (HasFatalFailure()) return;
    }
  }
}

TEST(MemoLineCutsTest, AnEmptyTableMapsEveryPositionToItself) {
  MemoLineCuts cuts;
  for (const long position : {0L, 1L, 4096L, 50000000L}) {
    EXPECT_EQ(cuts.TextFromDisplay(position), position);
    EXPECT_EQ(cuts.DisplayFromText(position), position);
    EXPECT_FALSE(cuts.IsBreak(position));
  }
  // Bytes without breaks leave no entry, so a removal reaching over them reports none.
  cuts.Inserted(10, 5);
  EXPECT_TRUE(cuts.Removed(0, 100).empty());
  EXPECT_TRUE(cuts.empty());
}

}  // namespace
}  // namespace mutatesto
