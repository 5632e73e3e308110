// SPDX-License-Identifier: GPL-3.0-or-later
#include "GridGeometry.h"

#include <algorithm>

namespace mutatesto {

QRect GridGeometry::CellRect(GridCell cell) const {
  int display_row = 0;  // the header row is always the first row on screen
  if (cell.row > 0) {
    if (cell.row < top_row) return {};
    display_row = 1 + cell.row - top_row;
  }
  return {cell.col * (col_width + kLineWidth), display_row * (row_height + kLineWidth), col_width,
          row_height};
}

std::optional<GridCell> GridGeometry::CellAt(QPoint point) const {
  if (point.x() < 0 || point.y() < 0) return std::nullopt;
  const int col = point.x() / (col_width + kLineWidth);
  const int display_row = point.y() / (row_height + kLineWidth);
  const int row = display_row == 0 ? 0 : top_row + display_row - 1;
  if (col >= col_count || row >= row_count) return std::nullopt;
  return GridCell{col, row};
}

GridCell GridGeometry::NearestPairCell(QPoint point) const {
  const int col = std::clamp(std::max(point.x(), 0) / (col_width + kLineWidth), 0, col_count - 1);
  const int display_row = std::max(point.y(), 0) / (row_height + kLineWidth);
  const int row = std::clamp(top_row + display_row - 1, top_row, row_count - 1);
  return {col, row};
}

int GridGeometry::FullyVisibleRows(int viewport_height) const {
  // Pair row k (from 0) on screen starts at (k + 1) * (row_height + line) and needs row_height,
  // so it fits while k + 1 <= (height - row_height) / (row_height + line).
  const int rows = (viewport_height - row_height) / (row_height + kLineWidth);
  return std::max(1, rows);
}

int GridGeometry::MaxTopRow(int viewport_height) const {
  return std::max(1, row_count - FullyVisibleRows(viewport_height));
}

}  // namespace mutatesto
