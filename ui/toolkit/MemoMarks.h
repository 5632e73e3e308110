// SPDX-License-Identifier: GPL-3.0-or-later
// The stretches of the memo's text marked with an indicator, painted where they are in view.
#pragma once

#include <QColor>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "PassPreview.h"

class QsciScintillaBase;

namespace mutatesto {

class MemoLineCuts;

// Keeps sorted, disjoint byte ranges of an editor's text and sets the indicator
// kMemoMarkIndicator only over the parts of them in view: a million ranges cost the
// component no more than the few on screen. The ranges belong to the text as it was when
// they were set; whoever changes the text clears them. The ranges are in text positions; the
// editor's positions are display positions where it shows a long line cut (`cuts`).
class MemoMarks {
 public:
  static constexpr int kIndicator = 8;  // the first indicator free for a container

  // The colour of the marks: an amber under the text, which reads on a light and a dark paper.
  [[nodiscard]] static QColor Colour() { return {0xff, 0x98, 0x00}; }

  // Gives the indicator its look on `editor`, which must outlive the marks, as must `cuts`.
  MemoMarks(QsciScintillaBase& editor, const MemoLineCuts& cuts);

  // Takes `ranges` (sorted, none touching the next) in place of the marks and paints them.
  void Set(std::vector<ChangedRange> ranges);
  // Takes away every mark and its paint.
  void Clear();
  [[nodiscard]] bool Empty() const { return ranges_.empty(); }
  // Paints the indicator over the marks in view and takes it off what left the view, when
  // what is in view changed since the last call.
  void PaintInView();

  // The first mark that begins at or after `position`.
  [[nodiscard]] std::optional<ChangedRange> After(std::uint64_t position) const;
  // The last mark that ends at or before `position`.
  [[nodiscard]] std::optional<ChangedRange> Before(std::uint64_t position) const;
  // The mark that holds byte `position`.
  [[nodiscard]] std::optional<ChangedRange> At(std::uint64_t position) const;

 private:
  using Span = std::pair<long, long>;
  // The byte spans in view, line by line, a long line cut to its part on screen.
  [[nodiscard]] std::vector<Span> SpansInView() const;
  void Fill(const Span& span);

  QsciScintillaBase& editor_;
  const MemoLineCuts& cuts_;
  std::vector<ChangedRange> ranges_;
  std::vector<Span> painted_;
};

}  // namespace mutatesto
