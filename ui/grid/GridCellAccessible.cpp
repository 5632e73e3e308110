// SPDX-License-Identifier: GPL-3.0-or-later
#include "GridCellAccessible.h"

#include "TStringGrid.h"
#include "TStringGridAccessible.h"
#include "TextCodec.h"

namespace mutatesto {

// Answers a screen reader's questions about one grid cell. Beyond its position a cell object
// stores nothing: text, place, state and selection are read from the grid through the table at
// each call, so answers follow edits and scrolling without any update step. Header cells sit in
// row 0 and are told apart by that alone.
QString CellTextAsShown(std::string_view bytes) {
  QString text = DecodeText(bytes);
  // The pair goes first: "a\r\nb" becomes "a b", while replacing single characters first would
  // leave two spaces.
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  text.replace(u'\r', u' ');
  text.replace(u'\n', u' ');
  return text;
}

GridCellAccessible::GridCellAccessible(TStringGridAccessible* table, GridCell cell)
    : table_(table), cell_(cell) {}

bool GridCellAccessible::isValid() const {
  return table_->isValid() && cell_.row < table_->Grid()->RowCount();
}

QWindow* GridCellAccessible::window() const { return table_->window(); }

QAccessibleInterface* GridCellAccessible::parent() const { return table_; }

QString GridCellAccessible::text(QAccessible::Text type) const {
  if (type == QAccessible::Description) {
    // A note belongs to a whole row, so only the cell in column 0 carries it.
    return cell_.col == 0 ? table_->Grid()->NoteOf(cell_.row).text : QString();
  }
  if (type != QAccessible::Name && type != QAccessible::Value) return {};
  return CellTextAsShown(table_->Grid()->Cell(cell_.col, cell_.row));
}

QRect GridCellAccessible::rect() const {
  const TStringGrid* grid = table_->Grid();
  const QRect local = grid->Geometry().CellRect(cell_);
  if (local.isEmpty() || !grid->isVisible()) return {};
  return QRect(grid->viewport()->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::Role GridCellAccessible::role() const {
  return cell_.row == 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
}

QAccessible::State GridCellAccessible::state() const {
  QAccessible::State state;
  const TStringGrid* grid = table_->Grid();
  if (!grid->isEnabled()) state.disabled = true;
  const QRect local = grid->Geometry().CellRect(cell_);
  // Rows above the view have an empty rectangle, rows below it start at or past the bottom. With
  // 20-pixel rows, top row 1 and a height of 100, row 4 starts at 84 and counts as visible, row 5
  // at 105 does not.
  if (!grid->isVisible() || local.isEmpty() || local.top() >= grid->viewport()->height()) {
    state.invisible = true;  // scrolled out of the view
  }
  if (cell_.row == 0) return state;
  state.focusable = true;
  state.selectable = true;
  if (HasOption(grid->Options(), goRangeSelect)) state.extSelectable = true;
  if (HasOption(grid->Options(), goEditing)) {
    state.editable = true;
  } else {
    state.readOnly = true;
  }
  if (isSelected()) state.selected = true;
  if (cell_ == GridCell{grid->Col(), grid->Row()}) state.focused = true;
  return state;
}

void* GridCellAccessible::interface_cast(QAccessible::InterfaceType type) {
  // Header cells are no cells of the table's body, as in Qt's own tables.
  if (type == QAccessible::TableCellInterface && cell_.row > 0) {
    // The pointer travels as void*, so it must first be adjusted to this base class.
    return static_cast<QAccessibleTableCellInterface*>(this);
  }
  return nullptr;
}

bool GridCellAccessible::isSelected() const {
  return cell_.row > 0 && table_->Grid()->Selection().Contains(cell_);
}

QList<QAccessibleInterface*> GridCellAccessible::columnHeaderCells() const {
  return {table_->child(TStringGridAccessible::ChildIndex({cell_.col, 0}))};
}

QAccessibleInterface* GridCellAccessible::table() const { return table_; }

}  // namespace mutatesto
