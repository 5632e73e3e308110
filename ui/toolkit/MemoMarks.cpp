// SPDX-License-Identifier: GPL-3.0-or-later
#include "MemoMarks.h"

#include <Qsci/qsciscintillabase.h>

#include <QWidget>
#include <algorithm>

#include "MemoLineCuts.h"

namespace mutatesto {

namespace {

using Sci = QsciScintillaBase;

// A line longer than this is painted only where it is on screen, with this many bytes to
// spare on either side.
constexpr long kLongLine = 4096;
constexpr long kSpare = 64;

}  // namespace

MemoMarks::MemoMarks(QsciScintillaBase& editor, const MemoLineCuts& cuts)
    : editor_(editor), cuts_(cuts) {
  const auto indicator = static_cast<unsigned long>(kIndicator);
  editor_.SendScintilla(Sci::SCI_INDICSETSTYLE, indicator,
                        static_cast<long>(Sci::INDIC_STRAIGHTBOX));
  editor_.SendScintilla(Sci::SCI_INDICSETFORE, indicator, Colour());
  // Alpha runs to 255 for opaque, so the outline at 200 stands out from the fainter fill at 90.
  editor_.SendScintilla(Sci::SCI_INDICSETALPHA, indicator, 90L);
  editor_.SendScintilla(Sci::SCI_INDICSETOUTLINEALPHA, indicator, 200L);
  editor_.SendScintilla(Sci::SCI_INDICSETUNDER, indicator, 1L);
}

void MemoMarks::Set(std::vector<ChangedRange> ranges) {
  // Clear also empties `painted_`; otherwise PaintInView would see the same spans as before and
  // return without painting the new ranges.
  Clear();
  ranges_ = std::move(ranges);
  PaintInView();
}

void MemoMarks::Clear() {
  ranges_.clear();
  if (painted_.empty()) return;
  painted_.clear();
  // The text may have changed since the paint went on, moving it: it comes off everywhere.
  editor_.SendScintilla(Sci::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(kIndicator));
  editor_.SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0UL,
                        editor_.SendScintilla(Sci::SCI_GETLENGTH));
}

std::vector<MemoMarks::Span> MemoMarks::SpansInView() const {
  std::vector<Span> spans;
  // The memo neither wraps nor folds, so a line on screen is a line of the text.
  const long first = editor_.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
  const long lines = editor_.SendScintilla(Sci::SCI_GETLINECOUNT);
  // One line more than the count on screen takes in a line that shows only in part at the bottom.
  const long last = std::min(first + editor_.SendScintilla(Sci::SCI_LINESONSCREEN) + 1, lines);
  const long width = editor_.viewport()->width();
  for (long line = first; line < last; ++line) {
    const auto which = static_cast<unsigned long>(line);
    long start = editor_.SendScintilla(Sci::SCI_POSITIONFROMLINE, which);
    long end = editor_.SendScintilla(Sci::SCI_GETLINEENDPOSITION, which);
    if (end - start > kLongLine) {
      // Both edges of the view are looked up at the height of this line, at x 0 and at x `width`.
      // For a line at 1000 to 21000 with positions 5000 and 5200 at the edges, the span is 4936 to
      // 5264; the max and min keep the spare bytes from running into other lines.
      const long y = editor_.SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, start);
      start = std::max(start, editor_.SendScintilla(Sci::SCI_POSITIONFROMPOINT, 0UL, y) - kSpare);
      end = std::min(end, editor_.SendScintilla(Sci::SCI_POSITIONFROMPOINT,
                                                static_cast<unsigned long>(width), y) +
                              kSpare);
    } else {
      // The line break goes with its line, so a mark over it shows too.
      end = line + 1 < lines ? editor_.SendScintilla(Sci::SCI_POSITIONFROMLINE, which + 1)
                             : editor_.SendScintilla(Sci::SCI_GETLENGTH);
    }
    // A short line ends where the next one starts, so such lines join: 0 to 40 and 40 to 75 become
    // 0 to 75. A mark across them is then filled in one call. A long line's span stops short of
    // its line end, which leaves a gap before the next.
    if (!spans.empty() && spans.back().second >= start) {
      spans.back().second = std::max(spans.back().second, end);
    } else {
      spans.emplace_back(start, end);
    }
  }
  return spans;
}

void MemoMarks::Fill(const Span& span) {
  const long first = cuts_.TextFromDisplay(span.first);
  const long last = cuts_.TextFromDisplay(span.second);
  // The ranges are sorted and disjoint, so their ends rise too, and the search finds the first one
  // that ends after the span's start.
  auto range = std::upper_bound(
      ranges_.begin(), ranges_.end(), static_cast<std::uint64_t>(first),
      [](std::uint64_t position, const ChangedRange& mark) { return position < mark.end; });
  for (; range != ranges_.end() && range->begin < static_cast<std::uint64_t>(last); ++range) {
    // A mark that begins or ends at a cut leaves out the break there. With a break at display 10,
    // text 5 to 10 is painted at 5 to 10, and text 10 to 15 at 11 to 16.
    const long begin = std::max(span.first, cuts_.DisplayFromText(static_cast<long>(range->begin)));
    const long end = std::min(span.second, cuts_.DisplayEndFromText(static_cast<long>(range->end)));
    if (end <= begin) continue;
    editor_.SendScintilla(Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(begin),
                          end - begin);
  }
}

void MemoMarks::PaintInView() {
  if (ranges_.empty()) return;
  std::vector<Span> spans = SpansInView();
  // While the same bytes stay in view, a call ends here and leaves the indicator alone.
  if (spans == painted_) return;
  // The fill and clear messages act on the editor's current indicator, and the fill uses its
  // current value, so both are set ahead of them.
  editor_.SendScintilla(Sci::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(kIndicator));
  editor_.SendScintilla(Sci::SCI_SETINDICATORVALUE, 1UL);
  // The old spans are cleared before the new ones are filled: the two may overlap after a small
  // scroll, and clearing later would wipe fresh paint.
  for (const Span& span : painted_) {
    editor_.SendScintilla(Sci::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(span.first),
                          span.second - span.first);
  }
  for (const Span& span : spans) Fill(span);
  painted_ = std::move(spans);
}

// With marks 5 to 8 and 12 to 20, position 5 gives the first mark and position 6 the second; past
// 12 there is none.
std::optional<ChangedRange> MemoMarks::After(std::uint64_t position) const {
  const auto range =
      std::lower_bound(ranges_.begin(), ranges_.end(), position,
                       [](const ChangedRange& mark, std::uint64_t at) { return mark.begin < at; });
  if (range == ranges_.end()) return std::nullopt;
  return *range;
}

std::optional<ChangedRange> MemoMarks::Before(std::uint64_t position) const {
  // This finds the first mark that ends after `position`, and the one just before it is the
  // answer. With marks 5 to 8 and 12 to 20, position 8 gives 5 to 8, and position 7 gives none.
  const auto range =
      std::upper_bound(ranges_.begin(), ranges_.end(), position,
                       [](std::uint64_t at, const ChangedRange& mark) { return at < mark.end; });
  if (range == ranges_.begin()) return std::nullopt;
  return *std::prev(range);
}

std::optional<ChangedRange> MemoMarks::At(std::uint64_t position) const {
  const auto range =
      std::upper_bound(ranges_.begin(), ranges_.end(), position,
                       [](std::uint64_t at, const ChangedRange& mark) { return at < mark.end; });
  // A mark's end is exclusive, so for 5 to 8 byte 7 is inside and byte 8 is not. The search alone
  // may land on a mark that starts later, which the second test rules out.
  if (range == ranges_.end() || range->begin > position) return std::nullopt;
  return *range;
}

}  // namespace mutatesto
