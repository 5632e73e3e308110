#include "TInplaceEdit.h"

#include <QKeyEvent>
#include <QTextDocument>

#include "TStringGrid.h"

namespace mutatesto {

namespace {

bool IsEnter(const QKeyEvent& event) {
  return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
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
  if (IsEnter(*event) && (mods & Qt::ControlModifier)) {
    insertPlainText(QStringLiteral("\n"));  // stored as CR LF
  } else if (event->key() == Qt::Key_F2) {
    moveCursor(QTextCursor::End);
  } else if (event->key() == Qt::Key_Escape) {
    // Esc keeps the text typed so far and the editor open.
  } else if (event->key() == Qt::Key_Insert && mods == Qt::ShiftModifier) {
    paste();
  } else if (event->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
    // No overwrite mode.
  } else if (!grid_->EditorKey(*event)) {
    QPlainTextEdit::keyPressEvent(event);
  }
  // A caret key at the edge of the text is ignored by QPlainTextEdit; it must not reach the
  // grid, which would move the current cell.
  event->accept();
}

void TInplaceEdit::wheelEvent(QWheelEvent* event) { grid_->EditorWheel(*event); }

void TInplaceEdit::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  grid_->EditorLostFocus(event->reason());
}

bool TInplaceEdit::focusNextPrevChild(bool next) { return grid_->EditorFocusNextPrev(next); }

}  // namespace mutatesto
