// SPDX-License-Identifier: GPL-3.0-or-later
#include "GridHost.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "GridGeometry.h"
#include "TInplaceEdit.h"

namespace mutatesto {

// Drives a real grid with simulated input and keeps what comes back. The constructor places the
// three widgets, links them in tab order and installs the edit handler, which stores each report
// first and then uses IsBlank to decide whether the grid gains a row. Keyboard helpers look up the
// focused widget at every press, so ShowAndFocusGrid has to run before them. Mouse helpers aim at
// the grid's viewport, with cell positions computed from the grid's current state.
bool IsBlank(const std::string& text) {
  for (const char byte : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be -61 and pass for blank; the cast
    // makes it 195.
    if (static_cast<unsigned char>(byte) > 32) return false;
  }
  return true;
}

GridHost::GridHost()
    : grid(new TStringGrid(this)), before(new QLineEdit(this)), after(new QPushButton(this)) {
  resize(200, 160);
  before->setGeometry(8, 4, 163, 20);
  grid->setObjectName(QStringLiteral("Ricerca"));
  grid->setGeometry(8, 30, 163, 86);
  after->setGeometry(8, 124, 75, 25);
  after->setText(QStringLiteral("&Ok"));
  setTabOrder(before, grid);
  setTabOrder(grid, after);
  grid->SetCell(0, 0, "Trova");
  grid->SetCell(1, 0, "Sostituisci");
  grid->OnSetEditText = [this](TStringGrid* sender, int col, int row, const std::string& value) {
    reports.push_back({col, row, value});
    // With four rows, "x" in row 3 makes a fifth; "x" in row 2 or a space in row 3 adds none.
    if (!IsBlank(value) && row == sender->RowCount() - 1) {
      sender->SetRowCount(sender->RowCount() + 1);
    }
  };
}

void GridHost::ShowAndFocusGrid() {
  show();
  QApplication::setActiveWindow(this);
  QVERIFY(QTest::qWaitForWindowActive(this));
  grid->setFocus(Qt::OtherFocusReason);
  QVERIFY(grid->hasFocus());
}

void GridHost::Press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QWidget* focus = QApplication::focusWidget();
  QVERIFY(focus != nullptr);
  QTest::keyClick(focus, key, modifiers);
}

void GridHost::Type(const QString& text) {
  for (const QChar ch : text) {
    // Looked up anew for each character, since the first one can open the cell editor and move the
    // focus there.
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus != nullptr);
    Qt::Key key = Qt::Key_unknown;
    if (ch == u' ') {
      key = Qt::Key_Space;
    } else if (ch.unicode() < 128 && ch.isLetterOrNumber()) {
      // For ASCII letters and digits the key code is the upper-case character: 'x' gives Key_X,
      // while the event's text stays "x".
      key = static_cast<Qt::Key>(ch.toUpper().unicode());
    }
    QTest::sendKeyEvent(QTest::Click, focus, key, QString(ch), Qt::NoModifier);
  }
}

QPoint GridHost::CellCenter(int col, int row) const {
  const GridGeometry geometry{.col_width = grid->DefaultColWidth(),
                              .row_height = grid->DefaultRowHeight(),
                              .col_count = grid->ColCount(),
                              .row_count = grid->RowCount(),
                              .top_row = grid->TopRow()};
  return geometry.CellRect({col, row}).center();
}

void GridHost::ClickCell(int col, int row, Qt::KeyboardModifiers modifiers) {
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, CellCenter(col, row));
}

void GridHost::ClickViewport(QPoint point) {
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, point);
}

void GridHost::DoubleClickCell(int col, int row) {
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(col, row));
}

void GridHost::WheelOn(QWidget* target, bool down) {
  const QPointF pos = target->rect().center();
  QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, down ? -120 : 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &event);
}

bool GridHost::EditorHasFocus() const {
  return grid->InplaceEditor() != nullptr && grid->InplaceEditor()->hasFocus();
}

QString GridHost::EditorText() const {
  return grid->InplaceEditor() != nullptr ? grid->InplaceEditor()->RawText() : QString();
}

// Qt hands a key event to the parent only when the child ignores it, so a key consumed by the grid
// or its editor is missing here.
void GridHost::keyPressEvent(QKeyEvent* event) { window_keys.push_back(event->key()); }

}  // namespace mutatesto
