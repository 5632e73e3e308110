// SPDX-License-Identifier: GPL-3.0-or-later
// One cell of the grid as a screen reader sees it: a column header or a pair cell.
#pragma once

#include <QAccessibleInterface>
#include <QString>
#include <string_view>

#include "GridGeometry.h"

namespace mutatesto {

class TStringGridAccessible;

// A cell's bytes as the grid draws them on its one line: decoded in the program's character
// set, every line break (CR LF, CR or LF) shown as one space.
[[nodiscard]] QString CellTextAsShown(std::string_view bytes);

// Made and owned by the grid's accessible table, which it never outlives. Its name and value
// are the cell's text as the grid draws it; a pair cell is focused while it is the current
// cell and selected while it lies in the selected range.
class GridCellAccessible final : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  GridCellAccessible(TStringGridAccessible* table, GridCell cell);

  [[nodiscard]] GridCell Cell() const { return cell_; }

  [[nodiscard]] bool isValid() const override;
  [[nodiscard]] QObject* object() const override { return nullptr; }
  [[nodiscard]] QWindow* window() const override;
  [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  [[nodiscard]] QAccessibleInterface* parent() const override;
  [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
  [[nodiscard]] int childCount() const override { return 0; }
  [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  [[nodiscard]] QString text(QAccessible::Text type) const override;
  void setText(QAccessible::Text, const QString&) override {}
  [[nodiscard]] QRect rect() const override;
  [[nodiscard]] QAccessible::Role role() const override;
  [[nodiscard]] QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  [[nodiscard]] bool isSelected() const override;
  [[nodiscard]] QList<QAccessibleInterface*> columnHeaderCells() const override;
  [[nodiscard]] QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  [[nodiscard]] int columnIndex() const override { return cell_.col; }
  [[nodiscard]] int rowIndex() const override { return cell_.row - 1; }
  [[nodiscard]] int columnExtent() const override { return 1; }
  [[nodiscard]] int rowExtent() const override { return 1; }
  [[nodiscard]] QAccessibleInterface* table() const override;

 private:
  TStringGridAccessible* table_;
  GridCell cell_;
};

}  // namespace mutatesto
