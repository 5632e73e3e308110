// SPDX-License-Identifier: GPL-3.0-or-later
#include "TStringGridAccessible.h"

#include <QWidget>

#include "GridCellAccessible.h"
#include "TInplaceEdit.h"
#include "TStringGrid.h"

namespace mutatesto {

namespace {

// The same number as the grid's ColCount(), and the stride of the child indexes below.
constexpr int kColumns = 2;

// The range and row_count use the grid's numbering, where row 0 is the header. With 4 grid rows, a
// column counts as selected when the range runs from row 1 to row 3.
bool WholeColumnSelected(const TGridRect& range, int column, int row_count) {
  return column >= range.Left && column <= range.Right && range.Top <= 1 &&
         range.Bottom >= row_count - 1;
}

bool WholeRowSelected(const TGridRect& range, int grid_row) {
  return range.Left == 0 && range.Right == kColumns - 1 && grid_row >= range.Top &&
         grid_row <= range.Bottom;
}

}  // namespace

TStringGridAccessible::TStringGridAccessible(TStringGrid* grid)
    : QAccessibleWidget(grid, QAccessible::Table) {}

// The cache holds ids, not pointers, so each registered cell is deleted through QAccessible.
TStringGridAccessible::~TStringGridAccessible() {
  for (const auto& [index, id] : cells_) QAccessible::deleteAccessibleInterface(id);
}

// Counts row by row, header first: column 1 of grid row 2 is child 5, and child() turns 5 back
// into column 5 % 2 = 1, row 5 / 2 = 2. Nothing is range-checked here.
int TStringGridAccessible::ChildIndex(GridCell cell) { return cell.row * kColumns + cell.col; }

TStringGrid* TStringGridAccessible::Grid() const { return static_cast<TStringGrid*>(widget()); }

void* TStringGridAccessible::interface_cast(QAccessible::InterfaceType type) {
  // The cast must name the table base: it moves the pointer to that base's part of the object,
  // which a plain void* could not do later.
  if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

int TStringGridAccessible::childCount() const { return Grid()->RowCount() * kColumns; }

QAccessibleInterface* TStringGridAccessible::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  if (const auto cached = cells_.find(index); cached != cells_.end()) {
    return QAccessible::accessibleInterface(cached->second);
  }
  auto* cell = new GridCellAccessible(const_cast<TStringGridAccessible*>(this),
                                      GridCell{index % kColumns, index / kColumns});
  // Registering yields the id that later calls look up, so asking again for this index returns the
  // same interface.
  cells_.emplace(index, QAccessible::registerAccessibleInterface(cell));
  return cell;
}

int TStringGridAccessible::indexOfChild(const QAccessibleInterface* child) const {
  const auto* cell = dynamic_cast<const GridCellAccessible*>(child);
  // A cell of another grid's table would have a valid-looking index, so the parent is compared
  // too.
  if (cell == nullptr || cell->parent() != this) return -1;
  return ChildIndex(cell->Cell());
}

QAccessibleInterface* TStringGridAccessible::childAt(int x, int y) const {
  // Accessibility passes screen coordinates, while the geometry works in those of the viewport.
  const QPoint point = Grid()->viewport()->mapFromGlobal(QPoint(x, y));
  const std::optional<GridCell> cell = Grid()->Geometry().CellAt(point);
  return cell ? child(ChildIndex(*cell)) : nullptr;
}

QAccessibleInterface* TStringGridAccessible::focusChild() const {
  const TStringGrid* grid = Grid();
  if (grid->hasFocus()) return child(ChildIndex({grid->Col(), grid->Row()}));
  TInplaceEdit* editor = grid->InplaceEditor();
  if (editor != nullptr && editor->hasFocus()) return QAccessible::queryAccessibleInterface(editor);
  return nullptr;
}

QAccessibleInterface* TStringGridAccessible::cellAt(int row, int column) const {
  // The column needs its own check: column 2 would otherwise turn into the first cell of the next
  // row.
  if (row < 0 || row >= rowCount() || column < 0 || column >= kColumns) return nullptr;
  return child(ChildIndex({column, row + 1}));
}

int TStringGridAccessible::selectedCellCount() const {
  const TGridRect range = Grid()->Selection();
  // Both corners belong to the range: columns 0 to 1 and rows 2 to 4 make 2 * 3 = 6 cells.
  return (range.Right - range.Left + 1) * (range.Bottom - range.Top + 1);
}

QList<QAccessibleInterface*> TStringGridAccessible::selectedCells() const {
  const TGridRect range = Grid()->Selection();
  QList<QAccessibleInterface*> cells;
  // Goes through child(), so cells not asked for before are created and cached here.
  for (int row = range.Top; row <= range.Bottom; ++row) {
    for (int col = range.Left; col <= range.Right; ++col)
      cells.append(child(ChildIndex({col, row})));
  }
  return cells;
}

QString TStringGridAccessible::columnDescription(int column) const {
  return CellTextAsShown(Grid()->Cell(column, 0));
}

int TStringGridAccessible::selectedColumnCount() const {
  return static_cast<int>(selectedColumns().size());
}

int TStringGridAccessible::selectedRowCount() const {
  return static_cast<int>(selectedRows().size());
}

int TStringGridAccessible::columnCount() const { return kColumns; }

int TStringGridAccessible::rowCount() const { return Grid()->RowCount() - 1; }

QList<int> TStringGridAccessible::selectedColumns() const {
  QList<int> columns;
  for (int column = 0; column < kColumns; ++column) {
    if (isColumnSelected(column)) columns.append(column);
  }
  return columns;
}

QList<int> TStringGridAccessible::selectedRows() const {
  QList<int> rows;
  for (int row = 0; row < rowCount(); ++row) {
    if (isRowSelected(row)) rows.append(row);
  }
  return rows;
}

bool TStringGridAccessible::isColumnSelected(int column) const {
  // Takes the grid's row count, header included, not this table's rowCount().
  return WholeColumnSelected(Grid()->Selection(), column, Grid()->RowCount());
}

bool TStringGridAccessible::isRowSelected(int row) const {
  return WholeRowSelected(Grid()->Selection(), row + 1);
}

void TStringGridAccessible::modelChange(QAccessibleTableModelChangeEvent* event) {
  switch (event->modelChangeType()) {
    case QAccessibleTableModelChangeEvent::ModelReset:
      DropCellsFrom(0);
      break;
    case QAccessibleTableModelChangeEvent::RowsInserted:
    case QAccessibleTableModelChangeEvent::RowsRemoved:
      // The event counts pair rows, so its row 3 is grid row 4, and children from 8 on are
      // dropped. Those above keep their ids.
      DropCellsFrom(event->firstRow() + 1);
      break;
    default:
      break;  // the columns are fixed; changed texts are read afresh
  }
}

void TStringGridAccessible::DropCellsFrom(int grid_row) {
  // The map is sorted by child index, so everything from this row's first cell to the end lies in
  // one run. Pointers handed out earlier for these cells are invalid afterwards.
  const auto first = cells_.lower_bound(ChildIndex({0, grid_row}));
  for (auto cell = first; cell != cells_.end(); ++cell) {
    QAccessible::deleteAccessibleInterface(cell->second);
  }
  cells_.erase(first, cells_.end());
}

}  // namespace mutatesto
