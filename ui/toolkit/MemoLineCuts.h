// SPDX-License-Identifier: GPL-3.0-or-later
// Where the text area shows a very long line as several display lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "LinePieceLimit.h"

namespace mutatesto {

// A line longer than this many bytes (not counting its line end) is shown cut into display
// lines of kLinePieceBytes; every shorter line is shown as it is.
inline constexpr std::size_t kLongLineBytes = 65536;
// A display line that is a piece of a line shown cut and that edits make longer than this is
// cut again into pieces of kLinePieceBytes.
inline constexpr std::size_t kLongPieceBytes = 2 * kLinePieceBytes;

// The cuts of the memo's very long lines, between the text component's positions (display
// positions) and the text's own positions (text positions). Each cut is one break byte
// (kBreak) that the component holds and the text does not: the break of cut i stands at
// display position Break(i), before text position Cut(i) = Break(i) - i. A display position
// maps to the text position of the byte it stands before (a break's own position maps to the
// text position after it); a text position at a cut maps to the start of the display line
// after the break.
//
// The breaks are kept sorted in one array; an edit shifts the breaks after it lazily (the
// shift is kept for all breaks from one index on and moved as the next edit needs), so an edit
// costs the number of breaks between it and the last edit plus the move of the array when a
// break comes or goes, and each look-up a logarithm of the number of breaks.
class MemoLineCuts final {
 public:
  // The byte the component holds at a cut: a line end, so that the component makes a display
  // line; it is told apart from the text's own line feeds by its position alone.
  static constexpr char kBreak = '\n';

  [[nodiscard]] bool empty() const { return breaks_.empty(); }
  [[nodiscard]] std::size_t size() const { return breaks_.size(); }
  // The display position of the break of cut `i` (< size()).
  [[nodiscard]] long Break(std::size_t i) const;
  // The text position of cut `i` (< size()): where the piece after it starts.
  [[nodiscard]] long Cut(std::size_t i) const { return Break(i) - static_cast<long>(i); }
  // How many breaks stand before display position `display`.
  [[nodiscard]] std::size_t BreaksBefore(long display) const;
  // Whether a break stands at display position `display`.
  [[nodiscard]] bool IsBreak(long display) const;
  [[nodiscard]] long TextFromDisplay(long display) const {
    return display - static_cast<long>(BreaksBefore(display));
  }
  // The display position of text position `text`: after the break of a cut at `text`.
  [[nodiscard]] long DisplayFromText(long text) const;
  // The display position of text position `text`, before the break of a cut at `text`: where
  // a range that ends at `text` ends.
  [[nodiscard]] long DisplayEndFromText(long text) const;

  // `length` bytes went in at display position `display`, the break bytes among them standing
  // at the offsets `breaks` from `display` (sorted): the breaks from `display` on move by
  // `length`.
  void Inserted(long display, long length, const std::vector<long>& breaks = {});
  // Display bytes [display, display + length) went: the breaks among them go, and those after
  // them move back by `length`. Returns the offsets from `display` of the breaks that went.
  std::vector<long> Removed(long display, long length);
  void Clear();

  // Appends to `out` the text bytes of `bytes`, the display bytes from display position
  // `display` on: all of them but the breaks.
  void AppendText(std::string_view bytes, long display, std::string& out) const;

 private:
  // Adds `delta` to the breaks from index `from` on.
  void ShiftFrom(std::size_t from, long delta);

  // breaks_[i] + (i >= step_from_ ? step_ : 0) is the display position of break i.
  std::vector<long> breaks_;
  std::size_t step_from_ = 0;
  long step_ = 0;
};

}  // namespace mutatesto
