// SPDX-License-Identifier: GPL-3.0-or-later
// The grid's keyboard and mouse handling.
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <memory>

#include "TInplaceEdit.h"
#include "TStringGrid.h"

namespace mutatesto {

namespace {

constexpr int kWheelNotch = 120;  // angleDelta of one step of a mouse wheel

Qt::KeyboardModifiers Modifiers(const QKeyEvent& event) {
  return event.modifiers() & ~Qt::KeypadModifier;
}

// A key that types a character: letters, digits, punctuation, Space.
bool IsTypedCharacter(const QKeyEvent& event) {
  return !event.text().isEmpty() && event.text().front().isPrint();
}

}  // namespace

bool TStringGrid::ShowPopupMenu(QPoint global) {
  if (popup_menu_ == nullptr) return false;
  popup_menu_->popup(global);
  return true;
}

QPoint TStringGrid::CurrentCellCorner() const {
  const QRect cell = Geometry().CellRect(current_);
  // A current cell scrolled out of view: the menu opens at the top of the cells.
  const QPoint corner = cell.isEmpty() ? viewport()->rect().topLeft() : cell.bottomLeft();
  return viewport()->mapToGlobal(corner);
}

TStringGrid::Selecting TStringGrid::SelectingWith(Qt::KeyboardModifiers modifiers) {
  return (modifiers & Qt::ShiftModifier) != 0 ? Selecting::ExtendRange : Selecting::OneCell;
}

void TStringGrid::contextMenuEvent(QContextMenuEvent* event) {
  const QPoint at =
      event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : CurrentCellCorner();
  if (!ShowPopupMenu(at)) event->ignore();
}

bool TStringGrid::MoveByKey(const QKeyEvent& event) {
  const bool ctrl = (Modifiers(event) & Qt::ControlModifier) != 0;
  const int page = Geometry().FullyVisibleRows(viewport()->height());
  GridCell target = current_;
  switch (event.key()) {
    case Qt::Key_Up:
      target.row -= 1;
      break;
    case Qt::Key_Down:
      target.row += 1;
      break;
    case Qt::Key_PageUp:
      target.row -= page;
      break;
    case Qt::Key_PageDown:
      target.row += page;
      break;
    case Qt::Key_Left:
      target.col -= 1;
      break;
    case Qt::Key_Right:
      target.col += 1;
      break;
    case Qt::Key_Home:
      target = ctrl ? GridCell{0, 1} : GridCell{0, current_.row};
      break;
    case Qt::Key_End:
      target = ctrl ? GridCell{1, RowCount() - 1} : GridCell{1, current_.row};
      break;
    default:
      return false;
  }
  target.col = std::clamp(target.col, 0, ColCount() - 1);
  target.row = std::clamp(target.row, 1, RowCount() - 1);
  const bool paging = event.key() == Qt::Key_PageUp || event.key() == Qt::Key_PageDown;
  if (paging && target != current_) {
    // The view turns a page with the current cell, which keeps its place on screen.
    CloseEditor();
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + (target.row - current_.row));
  }
  MoveCurrentTo(target, SelectingWith(Modifiers(event)));
  return true;
}

void TStringGrid::MoveByWheel(QWheelEvent& event) {
  event.accept();
  wheel_delta_ += event.angleDelta().y();
  while (wheel_delta_ >= kWheelNotch) {  // turned away from the user: one row up
    wheel_delta_ -= kWheelNotch;
    MoveCurrentTo({current_.col, current_.row - 1}, Selecting::OneCell);
  }
  while (wheel_delta_ <= -kWheelNotch) {
    wheel_delta_ += kWheelNotch;
    MoveCurrentTo({current_.col, current_.row + 1}, Selecting::OneCell);
  }
}

void TStringGrid::keyPressEvent(QKeyEvent* event) {
  if (MoveByKey(*event)) return;
  if (IsMenuKey(event->key(), Modifiers(*event)) && ShowPopupMenu(CurrentCellCorner())) return;
  const bool plain =
      (Modifiers(*event) & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
  if (EditingOn() && plain) {
    if (IsEnterKey(event->key())) {
      OpenEditor(EditorStart::SelectAll);
      return;
    }
    if (event->key() == Qt::Key_F2) {
      OpenEditor(EditorStart::CaretAtEnd);
      return;
    }
    if (IsTypedCharacter(*event) || event->key() == Qt::Key_Backspace) {
      // The key replaces the cell's whole text, which the editor opens selected.
      OpenEditor(EditorStart::SelectAll);
      const std::unique_ptr<QEvent> key(event->clone());
      QCoreApplication::sendEvent(editor_, key.get());
      return;
    }
  }
  if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Insert) return;
  // Enter, Esc and letters not taken here belong to the window.
  event->ignore();
}

bool TStringGrid::EditorKey(const QKeyEvent& event) {
  if (IsEnterKey(event.key())) {
    CloseEditor();
    return true;
  }
  switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      // At the first or last row nothing moves and the editor stays open.
      return MoveByKey(event);
    default:
      return false;
  }
}

void TStringGrid::EditorWheel(QWheelEvent& event) { MoveByWheel(event); }

void TStringGrid::wheelEvent(QWheelEvent* event) { MoveByWheel(*event); }

void TStringGrid::mousePressEvent(QMouseEvent* event) {
  CloseEditor();  // any click in the grid outside the editor
  const std::optional<GridCell> cell = Geometry().CellAt(event->position().toPoint());
  if (event->button() != Qt::LeftButton || !cell || cell->row == 0) return;
  const Selecting selecting = SelectingWith(event->modifiers());
  if (selecting == Selecting::OneCell && *cell == current_ && OpenEditor(EditorStart::SelectAll)) {
    return;
  }
  MoveCurrentTo(*cell, selecting);
  selecting_ = true;
}

void TStringGrid::mouseMoveEvent(QMouseEvent* event) {
  if (!selecting_ || (event->buttons() & Qt::LeftButton) == 0) return;
  MoveCurrentTo(Geometry().NearestPairCell(event->position().toPoint()), Selecting::ExtendRange);
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* /*event*/) { selecting_ = false; }

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click only makes the cell current; it never opens the editor.
  CloseEditor();
  const std::optional<GridCell> cell = Geometry().CellAt(event->position().toPoint());
  if (event->button() != Qt::LeftButton || !cell || cell->row == 0) return;
  MoveCurrentTo(*cell, SelectingWith(event->modifiers()));
}

bool TStringGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == verticalScrollBar()) {
    if (event->type() == QEvent::MouseButtonPress) CloseEditor();
    if (event->type() == QEvent::Wheel) {
      MoveByWheel(*static_cast<QWheelEvent*>(event));
      return true;
    }
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

// The tooltip over a pair cell is its row's note; nothing shows over a row without one.
bool TStringGrid::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const std::optional<GridCell> cell = Geometry().CellAt(help->pos());
  const QString note = cell ? NoteOf(cell->row).text : QString();
  if (note.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    QToolTip::showText(help->globalPos(), note, viewport(), Geometry().CellRect(*cell));
  }
  return true;
}

}  // namespace mutatesto
