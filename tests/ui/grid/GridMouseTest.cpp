// SPDX-License-Identifier: GPL-3.0-or-later
// The grid's mouse: clicks, double clicks, range selection, the wheel; its scroll bar and look.
#include <QScrollBar>
#include <QtTest>
#include <memory>

#include "GridHost.h"
#include "TInplaceEdit.h"

namespace mutatesto {

// Sends clicks, drags and wheel turns to the grid and checks the current cell, the selected range,
// the scroll position and some painted pixels. Each test gets its own host, whose current cell is
// (0, 1) among four rows; many expected values build on that start. Click positions come from the
// host's CellCenter, which follows the grid's scroll position. Where the layout must first react
// to a new row count, the test lets pending events run before it looks at the scroll bar.
class GridMouseTest final : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    host_ = std::make_unique<GridHost>();
    host_->ShowAndFocusGrid();
  }
  void cleanup() { host_.reset(); }

  void Clicks_data();
  void Clicks();
  void FirstClickIntoTheGridOnTheCurrentCellOpensTheEditor();
  void ShiftClickAndDragSelectARange();
  void WheelMovesOneRowWithinThePairRows();
  void WheelOverTheScrollBarMovesTheCurrentCell();
  void ScrollBarShowsOnlyWhileRowsDoNotFit();
  void DrawsHeaderInButtonFaceAndCellsInWindowColour();

 private:
  std::unique_ptr<GridHost> host_;
};

// What a click does depends on whether the cell was current before it. Here (0, 1) is, so a click
// there opens the editor, while one on (1, 2) only moves to it. After a click on the header, (0,
// 1) is still current.
void GridMouseTest::Clicks_data() {
  QTest::addColumn<bool>("editing");
  QTest::addColumn<QPoint>("clicked");
  QTest::addColumn<bool>("double_click");
  QTest::addColumn<QPoint>("current");
  QTest::addColumn<bool>("editor_open");

  QTest::newRow("a click on another cell makes it current")
      << true << QPoint(1, 2) << false << QPoint(1, 2) << false;
  QTest::newRow("a click on the current cell opens the editor")
      << true << QPoint(0, 1) << false << QPoint(0, 1) << true;
  QTest::newRow("a click on the current cell opens nothing with editing off")
      << false << QPoint(0, 1) << false << QPoint(0, 1) << false;
  QTest::newRow("a click with editing off makes the cell current")
      << false << QPoint(1, 3) << false << QPoint(1, 3) << false;
  QTest::newRow("a double click only makes the cell current")
      << true << QPoint(1, 3) << true << QPoint(1, 3) << false;
  QTest::newRow("a click on the header changes nothing")
      << true << QPoint(1, 0) << false << QPoint(0, 1) << false;
  QTest::newRow("a double click on the header changes nothing")
      << true << QPoint(1, 0) << true << QPoint(0, 1) << false;
}

void GridMouseTest::Clicks() {
  QFETCH(bool, editing);
  QFETCH(QPoint, clicked);
  QFETCH(bool, double_click);
  QFETCH(QPoint, current);
  QFETCH(bool, editor_open);
  TStringGrid& grid = *host_->grid;
  grid.SetOptions(editing ? EditingGridOptions : DefaultGridOptions);
  grid.SetCell(0, 1, "abc");

  if (double_click) {
    host_->DoubleClickCell(clicked.x(), clicked.y());
  } else {
    host_->ClickCell(clicked.x(), clicked.y());
  }

  QCOMPARE(QPoint(grid.Col(), grid.Row()), current);
  QCOMPARE(grid.EditorMode(), editor_open);
  // The range is never empty: a single selected cell has equal corners, so (1, 3) gives {1, 3, 1,
  // 3}.
  QCOMPARE(grid.Selection(), (TGridRect{current.x(), current.y(), current.x(), current.y()}));
  if (editor_open) {
    QVERIFY(host_->EditorHasFocus());
    // Opening by click selects the whole text, so typing would replace it, unlike F2, after which
    // typing appends.
    QCOMPARE(grid.InplaceEditor()->textCursor().selectedText(), QStringLiteral("abc"));
    QCOMPARE(grid.InplaceEditor()->geometry().center(), host_->CellCenter(0, 1));
  }
  QCOMPARE(grid.RowCount(), 4);
  QVERIFY(host_->reports.empty());
}

void GridMouseTest::FirstClickIntoTheGridOnTheCurrentCellOpensTheEditor() {
  TStringGrid& grid = *host_->grid;
  grid.SetOptions(EditingGridOptions);
  // Takes the focus away, so that one click has to both bring it back to the grid and open the
  // editor.
  host_->before->setFocus();
  host_->ClickCell(0, 1);
  QVERIFY(grid.EditorMode());
  QVERIFY(host_->EditorHasFocus());
}

void GridMouseTest::ShiftClickAndDragSelectARange() {
  TStringGrid& grid = *host_->grid;
  // A plain click sets the anchor (0, 2), which both Shift clicks keep: (1, 3) spans rows 2 to 3,
  // and (1, 1) then spans rows 1 to 2 instead of adding to the earlier range.
  host_->ClickCell(0, 2);
  host_->ClickCell(1, 3, Qt::ShiftModifier);
  QCOMPARE(grid.Selection(), (TGridRect{0, 2, 1, 3}));
  host_->ClickCell(1, 1, Qt::ShiftModifier);
  QCOMPARE(grid.Selection(), (TGridRect{0, 1, 1, 2}));

  QWidget* viewport = grid.viewport();
  QTest::mousePress(viewport, Qt::LeftButton, {}, host_->CellCenter(1, 3));
  // A move event has no button of its own, hence NoButton; the held left button in the next
  // argument is what makes it a drag. The press at (1, 3) set the anchor, so the range runs back
  // to (0, 2).
  QMouseEvent move(QEvent::MouseMove, host_->CellCenter(0, 2),
                   viewport->mapToGlobal(host_->CellCenter(0, 2)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, host_->CellCenter(0, 2));
  QCOMPARE(grid.Selection(), (TGridRect{0, 2, 1, 3}));

  // Dragging up over the header stops at the first pair row.
  QTest::mousePress(viewport, Qt::LeftButton, {}, host_->CellCenter(1, 3));
  QMouseEvent over_header(QEvent::MouseMove, host_->CellCenter(0, 0),
                          viewport->mapToGlobal(host_->CellCenter(0, 0)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &over_header);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, host_->CellCenter(0, 0));
  QCOMPARE(grid.Selection(), (TGridRect{0, 1, 1, 3}));
  QVERIFY(!grid.EditorMode());
}

// Three notches down go from row 1 to 2, to 3 and then stay; four up go to 2, to 1 and stay there
// twice. Neither the header nor a new row is reached.
void GridMouseTest::WheelMovesOneRowWithinThePairRows() {
  TStringGrid& grid = *host_->grid;
  grid.SetOptions(EditingGridOptions);
  host_->WheelOn(grid.viewport(), true);
  QCOMPARE(grid.Row(), 2);
  host_->WheelOn(grid.viewport(), true);
  host_->WheelOn(grid.viewport(), true);
  QCOMPARE(grid.Row(), 3);
  QCOMPARE(grid.RowCount(), 4);
  for (int i = 0; i < 4; ++i) host_->WheelOn(grid.viewport(), false);
  QCOMPARE(grid.Row(), 1);
}

void GridMouseTest::WheelOverTheScrollBarMovesTheCurrentCell() {
  TStringGrid& grid = *host_->grid;
  grid.SetRowCount(10);
  // Lets the scroll bar be laid out for ten rows before the wheel is aimed at its centre.
  QCoreApplication::processEvents();
  host_->WheelOn(grid.verticalScrollBar(), true);
  QCOMPARE(grid.Row(), 2);
  // The wheel over the bar moves the cell, not the view: row 2 is already visible, so the top row
  // stays 1.
  QCOMPARE(grid.TopRow(), 1);
}

void GridMouseTest::ScrollBarShowsOnlyWhileRowsDoNotFit() {
  TStringGrid& grid = *host_->grid;
  QCoreApplication::processEvents();
  QVERIFY(!grid.verticalScrollBar()->isVisible());
  grid.SetRowCount(5);
  QCoreApplication::processEvents();
  QVERIFY(grid.verticalScrollBar()->isVisible());
  QCOMPARE(grid.TopRow(), 1);  // appending rows never scrolls
  grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
  // Beside the header three rows fit, so of five rows the last view shows 2 to 4, and the current
  // row 1 is hidden.
  QCOMPARE(grid.TopRow(), 2);
  // The current cell scrolled out of view comes back into it when the editor opens.
  grid.SetOptions(EditingGridOptions);
  host_->Press(Qt::Key_F2);
  QCOMPARE(grid.TopRow(), 1);
  QCOMPARE(grid.InplaceEditor()->geometry().center(), host_->CellCenter(0, 1));
}

void GridMouseTest::DrawsHeaderInButtonFaceAndCellsInWindowColour() {
  TStringGrid& grid = *host_->grid;
  grid.FocusCell(1, 3);
  host_->before->setFocus();  // the current cell is drawn highlighted without focus
  // The pixel positions below count rows of 21 and columns of 71, each including a one-pixel line:
  // y 39 lies in row 1, (131, 81) in cell (1, 3), x 70 and y 20 on lines. They hold for a device
  // pixel ratio of 1, and a changed default cell size moves them.
  const QImage image = grid.viewport()->grab().toImage();
  const QPalette& palette = grid.palette();
  QCOMPARE(image.pixelColor(60, 3), palette.color(QPalette::Button));                // header
  QCOMPARE(image.pixelColor(60, 21 + 18), palette.color(QPalette::Base));            // row 1
  QCOMPARE(image.pixelColor(71 + 60, 63 + 18), palette.color(QPalette::Highlight));  // (1, 3)
  QVERIFY(image.pixelColor(70, 30) != palette.color(QPalette::Base));                // grid line
  QVERIFY(image.pixelColor(30, 20) != palette.color(QPalette::Base));                // grid line
}

}  // namespace mutatesto

QObject* MakeGridMouseTest() { return new mutatesto::GridMouseTest; }

#include "GridMouseTest.moc"
