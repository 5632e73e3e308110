// SPDX-License-Identifier: GPL-3.0-or-later
#include "GridAccessibility.h"

#include <QAccessible>

#include "AccessibleFactory.h"
#include "TStringGrid.h"
#include "TStringGridAccessible.h"

namespace mutatesto {

namespace {

void ReportOnCell(TStringGrid& grid, QAccessible::Event type, GridCell cell) {
  QAccessibleEvent event(&grid, type);
  event.setChild(TStringGridAccessible::ChildIndex(cell));
  QAccessible::updateAccessibility(&event);
}

// Reports `type` for each cell of `range` that lies outside `other`.
void ReportCellsOutside(TStringGrid& grid, QAccessible::Event type, const TGridRect& range,
                        const TGridRect& other) {
  for (int row = range.Top; row <= range.Bottom; ++row) {
    for (int col = range.Left; col <= range.Right; ++col) {
      if (!other.Contains({col, row})) ReportOnCell(grid, type, {col, row});
    }
  }
}

}  // namespace

void InstallGridAccessibility() { InstallAccessibleFactory<TStringGrid, TStringGridAccessible>(); }

void ReportCurrentCellMoved(TStringGrid& grid, GridCell old_current, const TGridRect& old_range) {
  if (!QAccessible::isActive()) return;
  const TGridRect range = grid.Selection();
  const GridCell current{grid.Col(), grid.Row()};
  // Selection first, then focus, in the order QTableView reports them.
  if (range != old_range) {
    ReportCellsOutside(grid, QAccessible::SelectionRemove, old_range, range);
    ReportCellsOutside(grid, QAccessible::SelectionAdd, range, old_range);
  }
  if (current != old_current && grid.hasFocus()) ReportOnCell(grid, QAccessible::Focus, current);
}

void ReportCurrentCellFocused(TStringGrid& grid) {
  if (!QAccessible::isActive()) return;
  // Qt announces the grid itself as focused once its focus-in handler has run; the cell must
  // come after that, or the screen reader is left on the grid as a whole.
  QMetaObject::invokeMethod(
      &grid,
      [&grid] {
        if (grid.hasFocus() && !grid.EditorMode()) {
          ReportOnCell(grid, QAccessible::Focus, {grid.Col(), grid.Row()});
        }
      },
      Qt::QueuedConnection);
}

void ReportCellTextChanged(TStringGrid& grid, GridCell cell) {
  if (!QAccessible::isActive()) return;
  // A cell offers no value interface; over AT-SPI a ValueChanged without one is only warned
  // about, so the new text goes out as a new name.
  ReportOnCell(grid, QAccessible::NameChanged, cell);
}

void ReportCellDescriptionChanged(TStringGrid& grid, GridCell cell) {
  if (!QAccessible::isActive()) return;
  ReportOnCell(grid, QAccessible::DescriptionChanged, cell);
}

void ReportRowsAdded(TStringGrid& grid, int first_row, int last_row) {
  if (!QAccessible::isActive()) return;
  QAccessibleTableModelChangeEvent event(&grid, QAccessibleTableModelChangeEvent::RowsInserted);
  event.setFirstRow(first_row - 1);  // the table counts pair rows only
  event.setLastRow(last_row - 1);
  QAccessible::updateAccessibility(&event);
}

QString EditorAccessibleName(const QString& column_header, int row) {
  const QString place = QStringLiteral("riga %1").arg(row);
  return column_header.isEmpty() ? place : column_header + QStringLiteral(", ") + place;
}

}  // namespace mutatesto
