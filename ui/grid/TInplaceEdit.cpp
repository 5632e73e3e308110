// SPDX-License-Identifier: GPL-3.0-or-later
#include "TInplaceEdit.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "Dialogs.h"
#include "TStringGrid.h"
#include "TextCodec.h"

namespace mutatesto {

namespace {

// A key that would type a character the text cannot hold. Ctrl and Ctrl+Shift make
// shortcuts, which never type, whatever character the keyboard layout gives them.
bool TypesUnencodable(const QKeyEvent& event) {
  const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier))
    return false;
  return !CanEncodeText(event.text());
}

}  // namespace

TInplaceEdit::TInplaceEdit(TStringGrid* grid) : QPlainTextEdit(grid->viewport()), grid_(grid) {
  setObjectName(QStringLiteral("InplaceEdit"));
  setFrameStyle(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setTabChangesFocus(true);  // Tab moves on to the next control, it never types a tab
  document()->setDocumentMargin(2);
  hide();
}

QString TInplaceEdit::RawText() const { return document()->toRawText(); }

void TInplaceEdit::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (IsEnterKey(event->key()) && (mods & Qt::ControlModifier)) {
    insertPlainText(QStringLiteral("\n"));  // stored as CR LF
  } else if (event->key() == Qt::Key_F2) {
    moveCursor(QTextCursor::End);
  } else if (event->key() == Qt::Key_Escape) {
    // Esc keeps the text typed so far and the editor open.
  } else if (event->key() == Qt::Key_Insert && mods == Qt::ShiftModifier) {
    paste();
  } else if (event->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
    // No overwrite mode.
  } else if (IsMenuKey(event->key(), mods)) {
    ShowMenu(viewport()->mapToGlobal(cursorRect().bottomLeft()));
  } else if (TypesUnencodable(*event)) {
    MessageBeep(0);
  } else if (!grid_->EditorKey(*event)) {
    QPlainTextEdit::keyPressEvent(event);
  }
  // A caret key at the edge of the text is ignored by QPlainTextEdit; it must not reach the
  // grid, which would move the current cell.
  event->accept();
}

void TInplaceEdit::contextMenuEvent(QContextMenuEvent* event) {
  // The Menu key never gets here: keyPressEvent takes every key.
  ShowMenu(event->globalPos());
}

void TInplaceEdit::mousePressEvent(QMouseEvent* event) {
  QPlainTextEdit::mousePressEvent(event);
  // The text field lets a right press through, and a press that reaches the grid closes
  // the editor.
  event->accept();
}

void TInplaceEdit::ShowMenu(QPoint global) {
  QMenu* menu = createStandardContextMenu(viewport()->mapFromGlobal(global));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The table can be opened or saved while a cell is edited, as from the grid's own menu.
  if (QMenu* table = grid_->PopupMenu()) {
    Q_EMIT table->aboutToShow();  // lets its owner bring the items up to date
    menu->addSeparator();
    menu->addActions(table->actions());
  }
  menu->popup(global);
}

void TInplaceEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (CanEncodeText(event->commitString())) {
    QPlainTextEdit::inputMethodEvent(event);
    return;
  }
  MessageBeep(0);
  // Only the committed text goes; a composition on show follows the input method. (An
  // event with nothing to show would still count as an edit of the text.)
  const bool composing = !event->preeditString().isEmpty() ||
                         !textCursor().block().layout()->preeditAreaText().isEmpty();
  if (!composing) return;
  QInputMethodEvent kept(event->preeditString(), event->attributes());
  QPlainTextEdit::inputMethodEvent(&kept);
}

// Ctrl+V, Shift+Insert, the context menu's paste and a drop all come here.
void TInplaceEdit::insertFromMimeData(const QMimeData* source) {
  if (source->hasText() && !CanEncodeText(source->text())) {
    MessageBeep(0);
    return;
  }
  QPlainTextEdit::insertFromMimeData(source);
}

void TInplaceEdit::wheelEvent(QWheelEvent* event) { grid_->EditorWheel(*event); }

void TInplaceEdit::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  grid_->EditorLostFocus(event->reason());
}

bool TInplaceEdit::focusNextPrevChild(bool next) { return grid_->EditorFocusNextPrev(next); }

}  // namespace mutatesto
