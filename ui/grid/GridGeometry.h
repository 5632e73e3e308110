// SPDX-License-Identifier: GPL-3.0-or-later
// Pixel layout of the grid: where each cell lies in the viewport and which cell a point hits.
#pragma once

#include <QPoint>
#include <QRect>
#include <optional>

namespace mutatesto {

// A cell by column and row; row 0 is the header row.
struct GridCell {
  int col = 0;
  int row = 1;
  friend bool operator==(const GridCell&, const GridCell&) = default;
};

// The sizes and the scroll position that decide where cells are drawn. The header row is
// always at the top of the viewport; the pair rows follow it from `top_row` on. Every cell
// is followed by a grid line of kLineWidth pixels to its right and below it.
struct GridGeometry {
  static constexpr int kLineWidth = 1;

  int col_width = 70;
  int row_height = 20;
  int col_count = 2;
  int row_count = 4;
  int top_row = 1;

  // The cell's rectangle in viewport coordinates, lines excluded. A pair row scrolled out
  // above `top_row` gives an empty rectangle.
  [[nodiscard]] QRect CellRect(GridCell cell) const;

  // The cell under the point; a grid line belongs to the cell left of it or above it.
  // Nothing for points right of the last column or below the last row.
  [[nodiscard]] std::optional<GridCell> CellAt(QPoint point) const;

  // The pair cell nearest to the point, for a drag that leaves the cells: points over the
  // header give the first row in view, points beyond the edges the last column or row.
  [[nodiscard]] GridCell NearestPairCell(QPoint point) const;

  // How many pair rows fit whole below the header in a viewport this high (their closing
  // grid line need not fit); at least 1, so that paging always moves.
  [[nodiscard]] int FullyVisibleRows(int viewport_height) const;

  // The largest `top_row` that still fills the view: the last row is at the bottom.
  [[nodiscard]] int MaxTopRow(int viewport_height) const;
};

}  // namespace mutatesto
