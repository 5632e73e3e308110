// SPDX-License-Identifier: GPL-3.0-or-later
#include "GridGeometry.h"

#include <algorithm>

namespace mutatesto {

QRect GridGeometry::CellRect(GridCell cell) const {
  int displayRow = 0;  // the header row is always the first row on screen
  if (cell.row > 0) {
    if (cell.row < topRow) return {};
    displayRow = 1 + cell.row - topRow;
  }
  return {cell.col * (colWidth + kLineWidth), displayRow * (rowHeight + kLineWidth), colWidth,
          rowHeight};
}

std::optional<GridCell> GridGeometry::CellAt(QPoint point) const {
  if (point.x() < 0 || point.y() < 0) return std::nullopt;
  const int col = point.x() / (colWidth + kLineWidth);
  const int displayRow = point.y() / (rowHeight + kLineWidth);
  const int row = displayRow == 0 ? 0 : topRow + displayRow - 1;
  if (col >= colCount || row >= rowCount) return std::nullopt;
  return GridCell{col, row};
}

GridCell GridGeometry::NearestPairCell(QPoint point) const {
  const int col = std::clamp(std::max(point.x(), 0) / (colWidth + kLineWidth), 0, colCount - 1);
  const int displayRow = std::max(point.y(), 0) / (rowHeight + kLineWidth);
  const int row = std::clamp(topRow + displayRow - 1, topRow, rowCount - 1);
  return {col, row};
}

int GridGeometry::FullyVisibleRows(int viewportHeight) const {
  // Pair row k (from 0) on screen starts at (k + 1) * (rowHeight + line) and needs rowHeight,
  // so it fits while k + 1 <= (height - rowHeight) / (rowHeight + line).
  const int rows = (viewportHeight - rowHeight) / (rowHeight + kLineWidth);
  return std::max(1, rows);
}

int GridGeometry::MaxTopRow(int viewportHeight) const {
  return std::max(1, rowCount - FullyVisibleRows(viewportHeight));
}

}  // namespace mutatesto
