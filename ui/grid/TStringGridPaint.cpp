// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the grid: header row, pair cells, grid lines, current cell and selected range.
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <algorithm>

#include "TStringGrid.h"
#include "TextCodec.h"

namespace mutatesto {

namespace {
constexpr int kTextInset = 2;  // text starts this far in from the cell's left and top edges
}  // namespace

bool TStringGrid::IsSelected(GridCell cell) const { return Selection().Contains(cell); }

void TStringGrid::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(viewport());
  const GridGeometry geometry = Geometry();
  const int height = viewport()->height();
  auto paint_row = [&](int row) {
    for (int col = 0; col < ColCount(); ++col) {
      const GridCell cell{col, row};
      PaintCell(painter, cell, geometry.CellRect(cell));
    }
  };
  paint_row(0);
  for (int row = top_row_; row < RowCount(); ++row) {
    if (geometry.CellRect({0, row}).top() >= height) break;
    paint_row(row);
  }
}

void TStringGrid::PaintCell(QPainter& painter, GridCell cell, const QRect& rect) const {
  const bool header = cell.row == 0;
  // The current cell of the focused grid shows a focus frame instead of the highlight.
  const bool focus_frame = cell == current_ && hasFocus();
  const bool highlighted = !header && !focus_frame && IsSelected(cell);

  QColor background = palette().color(QPalette::Base);
  QColor foreground = palette().color(QPalette::Text);
  if (header) {
    background = palette().color(QPalette::Button);
    foreground = palette().color(QPalette::ButtonText);
  } else if (highlighted) {
    background = palette().color(QPalette::Highlight);
    foreground = palette().color(QPalette::HighlightedText);
  }
  painter.fillRect(rect, background);

  painter.save();
  painter.setClipRect(rect);
  if (!header && cell.col == 0 && NoteOf(cell.row).faint) {
    QFont font = painter.font();
    font.setItalic(true);
    painter.setFont(font);
    if (!highlighted) foreground = palette().color(QPalette::Disabled, QPalette::Text);
  }
  painter.setPen(foreground);
  painter.drawText(rect.adjusted(kTextInset, kTextInset, 0, 0),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   DecodeText(Cell(cell.col, cell.row)));
  painter.restore();

  if (focus_frame) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect;
    option.backgroundColor = background;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }

  // The lines right of and below the cell.
  const QColor line = palette().color(header ? QPalette::Dark : QPalette::Button);
  constexpr int kLine = GridGeometry::kLineWidth;
  painter.fillRect(QRect(rect.right() + 1, rect.top(), kLine, rect.height() + kLine), line);
  painter.fillRect(QRect(rect.left(), rect.bottom() + 1, rect.width() + kLine, kLine), line);
}

}  // namespace mutatesto
