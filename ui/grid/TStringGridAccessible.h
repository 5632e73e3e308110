// SPDX-License-Identifier: GPL-3.0-or-later
// The grid as a screen reader sees it: a table of two columns under a row of column headers.
#pragma once

#include <QAccessibleWidget>
#include <map>

#include "GridGeometry.h"

namespace mutatesto {

class TStringGrid;

// Qt's accessible table for a TStringGrid, after the model of QTableView's. Its children are
// the header cells (row 0 of the grid, children 0 and 1) followed by the pair cells row by
// row; the table's own rows and columns (cellAt, row_count) count the pair rows only, from 0.
// Cell interfaces are made when first asked for, registered with QAccessible and kept until
// the table goes (with its grid), so that their ids stay the same while rows are added.
// Selecting through the table is not offered: the grid's range follows keys and mouse.
class TStringGridAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit TStringGridAccessible(TStringGrid* grid);
  ~TStringGridAccessible() override;

  // The child index of a grid cell, header or pair.
  [[nodiscard]] static int ChildIndex(GridCell cell);

  [[nodiscard]] TStringGrid* Grid() const;

  void* interface_cast(QAccessible::InterfaceType type) override;
  [[nodiscard]] int childCount() const override;
  [[nodiscard]] QAccessibleInterface* child(int index) const override;
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;
  [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override;
  // The current cell while the grid has the focus, the cell editor while that has it.
  [[nodiscard]] QAccessibleInterface* focusChild() const override;

  [[nodiscard]] QAccessibleInterface* caption() const override { return nullptr; }
  [[nodiscard]] QAccessibleInterface* summary() const override { return nullptr; }
  [[nodiscard]] QAccessibleInterface* cellAt(int row, int column) const override;
  [[nodiscard]] int selectedCellCount() const override;
  [[nodiscard]] QList<QAccessibleInterface*> selectedCells() const override;
  [[nodiscard]] QString columnDescription(int column) const override;
  [[nodiscard]] QString rowDescription(int /*row*/) const override { return {}; }
  [[nodiscard]] int selectedColumnCount() const override;
  [[nodiscard]] int selectedRowCount() const override;
  [[nodiscard]] int columnCount() const override;
  [[nodiscard]] int rowCount() const override;
  [[nodiscard]] QList<int> selectedColumns() const override;
  [[nodiscard]] QList<int> selectedRows() const override;
  [[nodiscard]] bool isColumnSelected(int column) const override;
  [[nodiscard]] bool isRowSelected(int row) const override;
  bool selectRow(int /*row*/) override { return false; }
  bool selectColumn(int /*column*/) override { return false; }
  bool unselectRow(int /*row*/) override { return false; }
  bool unselectColumn(int /*column*/) override { return false; }
  // Qt calls this for every QAccessibleTableModelChangeEvent of the grid: cells whose place
  // moved are dropped from the cache (rows added at the end move none).
  void modelChange(QAccessibleTableModelChangeEvent* event) override;

 private:
  void DropCellsFrom(int grid_row);

  mutable std::map<int, QAccessible::Id> cells_;  // by child index
};

}  // namespace mutatesto
