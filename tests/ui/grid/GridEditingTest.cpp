// SPDX-License-Identifier: GPL-3.0-or-later
// Editing cells: what is stored, what is reported, and how the grid grows.
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>
#include <memory>

#include "CharacterSet.h"
#include "ProcessCharacterSet.h"
#include "GridHost.h"
#include "TInplaceEdit.h"

namespace mutatesto {

// Drives a real grid through GridHost with keys, clicks and clipboard text, then compares three
// things: the bytes in the cell, the list of reports the host has collected, and the grid's own
// state, such as row count, current cell and editor mode. Each test starts on a new host with
// editing switched on. Tests with a _data function run once per table row, with init and cleanup
// around every row.
class GridEditingTest final : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // A new host starts with no reports, four rows and cell (0, 1) current. Tests count on this
    // when they index reports from 0 or type without calling FocusCell first.
    host_ = std::make_unique<GridHost>();
    host_->ShowAndFocusGrid();
    host_->grid->SetOptions(EditingGridOptions);
  }
  void cleanup() {
    host_.reset();
    // The character set belongs to the process, not to the host, so it outlives host_. QtTest runs
    // cleanup after a failed check too, so a test that stops halfway under the C locale cannot
    // affect the next one.
    SetProcessCharacterSet(CharacterSet::Utf8());  // as main sets it
  }

  void StartsWithHeaderAndThreeEmptyRowsNotEditable();
  void TypingIntoTheLastRowGrows_data();
  void TypingIntoTheLastRowGrows();
  void GrowingLeavesEditorAndViewInPlace();
  void PastingOnlyBlanksAddsNoRow();
  void DeletingTextNeverRemovesRows();
  void EveryKeystrokeIsStoredAndReported();
  void OpeningKeyDecidesReplaceOrAppend_data();
  void OpeningKeyDecidesReplaceOrAppend();
  void CtrlEnterStoresCrLfThatSurvivesReopening();
  void CaretStaysWhereTheUserTyped();
  void ClosingReportsTheTextOnce_data();
  void ClosingReportsTheTextOnce();
  void TabNeverTypesATab();
  void ContextMenuFocusKeepsTheEditorOpen();
  void EditingSwitchedOffLeavesOpenEditorWorking();
  void UntouchedCellKeepsBytesTheEditorCannotShow();
  void PastedZeroCharactersAreNotStored();
  void CharactersTheTextCannotHoldAreRefused_data();
  void CharactersTheTextCannotHoldAreRefused();

 private:
  std::unique_ptr<GridHost> host_;
};

void GridEditingTest::StartsWithHeaderAndThreeEmptyRowsNotEditable() {
  // A second host is needed because init has already switched editing on in host_, and this test
  // looks at the options a grid starts with.
  auto host = std::make_unique<GridHost>();
  host->ShowAndFocusGrid();
  const TStringGrid& grid = *host->grid;
  QCOMPARE(grid.ColCount(), 2);
  QCOMPARE(grid.RowCount(), 4);
  QCOMPARE(grid.Options(), DefaultGridOptions);
  QCOMPARE(DefaultGridOptions, 31u);
  // 31 is the five lowest bits and 1055 is 31 + 1024, so the two option sets differ in a single
  // bit, the one that lets the editor open.
  QCOMPARE(EditingGridOptions, 1055u);
  QCOMPARE(QPoint(grid.Col(), grid.Row()), QPoint(0, 1));
  QCOMPARE(grid.Cell(0, 0), std::string("Trova"));
  QCOMPARE(grid.Cell(1, 0), std::string("Sostituisci"));
  for (int row = 1; row < 4; ++row) {
    QVERIFY(grid.Cell(0, row).empty() && grid.Cell(1, row).empty());
  }
  // Reading a row past the end gives an empty string and does not add the row.
  QVERIFY(grid.Cell(0, 99).empty());
  QVERIFY(!grid.verticalScrollBar()->isVisible());  // all four rows fit
  // These three inputs each open the editor when editing is on. Here they must not even create it,
  // hence the null check on InplaceEditor.
  host->Press(Qt::Key_Return);
  host->Type(QStringLiteral("x"));
  host->Press(Qt::Key_F2);
  QVERIFY(!grid.EditorMode());
  QVERIFY(grid.InplaceEditor() == nullptr);
  QVERIFY(grid.Cell(0, 1).empty());
}

void GridEditingTest::TypingIntoTheLastRowGrows_data() {
  QTest::addColumn<QPoint>("cell");
  QTest::addColumn<QString>("typed");
  // Rows in the grid after all of the text is typed. It starts at 4 with the header counted, so
  // row 3 is the last one.
  QTest::addColumn<int>("row_count");

  QTest::newRow("a letter in column 0 of the last row adds one row")
      << QPoint(0, 3) << QStringLiteral("a") << 5;
  QTest::newRow("more letters in the same row add nothing more")
      << QPoint(0, 3) << QStringLiteral("abc") << 5;
  QTest::newRow("a letter in column 1 of the last row adds one row")
      << QPoint(1, 3) << QStringLiteral("a") << 5;
  QTest::newRow("spaces alone add no row") << QPoint(0, 3) << QStringLiteral("   ") << 4;
  QTest::newRow("a letter after spaces adds one row") << QPoint(0, 3) << QStringLiteral("  a") << 5;
  // Only ordinary white space counts as blank. U+00A0 is stored as C2 A0 and grows the grid like a
  // letter.
  QTest::newRow("a non-breaking space adds one row")
      << QPoint(0, 3) << QStringLiteral("\u00a0") << 5;
  QTest::newRow("a row that is not the last adds nothing")
      << QPoint(0, 2) << QStringLiteral("a") << 4;
}

void GridEditingTest::TypingIntoTheLastRowGrows() {
  QFETCH(QPoint, cell);
  QFETCH(QString, typed);
  QFETCH(int, row_count);
  TStringGrid& grid = *host_->grid;
  grid.FocusCell(cell.x(), cell.y());

  // Typing is split to catch the moment of growth. With "abc" the count is 5 after "a" and stays
  // there; with "  a" it is still 4 after the first space and becomes 5 only with the letter.
  host_->Type(typed.left(1));
  // The first keystroke decides, while the editor is open on the same cell.
  QCOMPARE(grid.RowCount(), IsBlank(typed.left(1).toStdString()) ? 4 : row_count);
  host_->Type(typed.mid(1));

  QCOMPARE(grid.RowCount(), row_count);
  QVERIFY(grid.EditorMode());
  QVERIFY(host_->EditorHasFocus());
  QCOMPARE(QPoint(grid.Col(), grid.Row()), cell);
  QCOMPARE(QString::fromStdString(grid.Cell(cell.x(), cell.y())), typed);

  // Enter reports the text once more; the edited row is no longer the last, so no row comes.
  const std::size_t reports = host_->reports.size();
  host_->Press(Qt::Key_Return);
  QCOMPARE(host_->reports.size(), reports + 1);
  // This covers the spaces-only case too: row 3 is still the last there, and closing the editor on
  // blank text leaves the count at 4.
  QCOMPARE(grid.RowCount(), row_count);
}

void GridEditingTest::GrowingLeavesEditorAndViewInPlace() {
  TStringGrid& grid = *host_->grid;
  grid.FocusCell(0, 3);
  // The cell's centre is noted before the grid grows, as a one-pixel rectangle. If growing moved
  // the editor, its new geometry would no longer contain that point.
  const QRect editor_place = QRect(host_->CellCenter(0, 3), QSize(1, 1));
  host_->Type(QStringLiteral("a"));
  const QRect editor_after = grid.InplaceEditor()->geometry();
  QVERIFY(editor_after.contains(editor_place.topLeft()));
  QCoreApplication::processEvents();  // the scroll bar is shown on a posted layout request
  QVERIFY(grid.verticalScrollBar()->isVisible());
  // Five rows no longer fit, yet row 1 must still be the first below the header: scrolling here
  // would pull the cell away under the user's typing.
  QCOMPARE(grid.TopRow(), 1);
  QCOMPARE(grid.InplaceEditor()->geometry(), editor_after);
  host_->Type(QStringLiteral("b"));
  QCOMPARE(grid.Cell(0, 3), std::string("ab"));
  QCOMPARE(grid.RowCount(), 5);

  // Only moving the current cell scrolls the view.
  host_->Press(Qt::Key_Down);
  QCOMPARE(grid.Row(), 4);
  // Row 4 was out of view, and bringing it in takes a scroll of one row, from 1 to 2.
  QCOMPARE(grid.TopRow(), 2);
}

void GridEditingTest::PastingOnlyBlanksAddsNoRow() {
  TStringGrid& grid = *host_->grid;
  grid.FocusCell(1, 3);
  QApplication::clipboard()->setText(QStringLiteral("\t \n\t"));
  host_->Press(Qt::Key_F2);
  host_->Press(Qt::Key_V, Qt::ControlModifier);
  // The pasted LF becomes a paragraph in the editor and is stored as CR LF. The text is not empty
  // but still blank, so row 3 stays the last row.
  QCOMPARE(grid.Cell(1, 3), std::string("\t \r\n\t"));
  QCOMPARE(grid.RowCount(), 4);
  QApplication::clipboard()->setText(QStringLiteral("x"));
  host_->Press(Qt::Key_Insert, Qt::ShiftModifier);
  // The caret is behind the first paste, so "x" is appended. It makes the whole text non-blank,
  // and that adds the row.
  QCOMPARE(grid.Cell(1, 3), std::string("\t \r\n\tx"));
  QCOMPARE(grid.RowCount(), 5);
}

void GridEditingTest::DeletingTextNeverRemovesRows() {
  TStringGrid& grid = *host_->grid;
  grid.FocusCell(0, 3);
  host_->Type(QStringLiteral("a"));
  // The row was added by the letter "a" and stays when the letter goes, leaving two empty rows at
  // the end.
  host_->Press(Qt::Key_Backspace);
  host_->Press(Qt::Key_Return);
  QCOMPARE(grid.RowCount(), 5);
  QVERIFY(grid.Cell(0, 3).empty() && grid.Cell(0, 4).empty());
  host_->Press(Qt::Key_Down);
  // The first Down reaches row 4, the last. The second has nowhere to go and must not create a
  // row, since growth comes from text and not from moving.
  host_->Press(Qt::Key_Down);
  QCOMPARE(grid.Row(), 4);
  QCOMPARE(grid.RowCount(), 5);
}

void GridEditingTest::EveryKeystrokeIsStoredAndReported() {
  TStringGrid& grid = *host_->grid;
  grid.FocusCell(1, 1);
  host_->Type(QStringLiteral("ab c"));
  // One report per keystroke, each with the whole text so far and not just the new character.
  QCOMPARE(host_->reports.size(), std::size_t(4));
  const char* const expected[] = {"a", "ab", "ab ", "ab c"};
  for (std::size_t i = 0; i < 4; ++i) {
    QCOMPARE(host_->reports[i].col, 1);
    QCOMPARE(host_->reports[i].row, 1);
    QCOMPARE(host_->reports[i].value, std::string(expected[i]));
  }
  QCOMPARE(grid.Cell(1, 1), std::string("ab c"));  // a pass started now sees it
  host_->grid->InplaceEditor()->selectAll();
  // Cut and paste are one change each, however many characters they move, which takes the count
  // from 4 to 6. The paste gets its text from the clipboard that the cut has just filled.
  host_->grid->InplaceEditor()->cut();
  QCOMPARE(grid.Cell(1, 1), std::string());
  host_->grid->InplaceEditor()->paste();
  QCOMPARE(grid.Cell(1, 1), std::string("ab c"));
  QCOMPARE(host_->reports.size(), std::size_t(6));
}

void GridEditingTest::OpeningKeyDecidesReplaceOrAppend_data() {
  QTest::addColumn<int>("open_key");  // 0: none, the typed text opens the editor
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("expected");

  QTest::newRow("a character typed without F2 replaces the text")
      << 0 << QStringLiteral("x") << QStringLiteral("x");
  // Nothing is typed in this case, so the key alone must empty the cell, and the editor must stay
  // open afterwards.
  QTest::newRow("Backspace without F2 empties the cell")
      << int(Qt::Key_Backspace) << QString() << QString();
  QTest::newRow("F2 then typing appends")
      << int(Qt::Key_F2) << QStringLiteral("x") << QStringLiteral("abcx");
  // Only the first character meets the selection: "x" replaces "abc", then "y" is appended.
  QTest::newRow("Enter opens with the text selected, typing replaces it")
      << int(Qt::Key_Return) << QStringLiteral("xy") << QStringLiteral("xy");
}

void GridEditingTest::OpeningKeyDecidesReplaceOrAppend() {
  QFETCH(int, open_key);
  QFETCH(QString, typed);
  QFETCH(QString, expected);
  TStringGrid& grid = *host_->grid;
  // The text has to be in the cell before the opening key, because the outcomes differ in what
  // happens to "abc".
  grid.SetCell(0, 2, "abc");
  grid.FocusCell(0, 2);
  if (open_key != 0) host_->Press(static_cast<Qt::Key>(open_key));
  host_->Type(typed);
  QVERIFY(grid.EditorMode());
  QCOMPARE(QString::fromStdString(grid.Cell(0, 2)), expected);
}

void GridEditingTest::CtrlEnterStoresCrLfThatSurvivesReopening() {
  TStringGrid& grid = *host_->grid;
  host_->Type(QStringLiteral("a"));
  // With Ctrl, Enter breaks the line and leaves the editor open, so "b" goes into the same cell.
  // Plain Enter below closes it.
  host_->Press(Qt::Key_Return, Qt::ControlModifier);
  host_->Type(QStringLiteral("b"));
  QCOMPARE(grid.Cell(0, 1), std::string("a\r\nb"));
  host_->Press(Qt::Key_Return);
  QCOMPARE(grid.Cell(0, 1), std::string("a\r\nb"));

  host_->Press(Qt::Key_F2);
  // The stored CR LF must come back as one paragraph break. If CR and LF each made a break, every
  // reopening would add lines to the cell.
  QCOMPARE(host_->EditorText(), QStringLiteral("a\u2029b"));  // two lines, as typed
  host_->Type(QStringLiteral("c"));
  QCOMPARE(grid.Cell(0, 1), std::string("a\r\nbc"));
}

// Each keystroke writes to the cell, and that write must not reload the editor, or the caret would
// jump. F2 puts it at 4 and two Lefts at 2, so "XY" gives "abXYcd". Shift+Left then selects "Y",
// and "Z" replaces it.
void GridEditingTest::CaretStaysWhereTheUserTyped() {
  TStringGrid& grid = *host_->grid;
  grid.SetCell(0, 1, "abcd");
  host_->Press(Qt::Key_F2);
  host_->Press(Qt::Key_Left);
  host_->Press(Qt::Key_Left);
  host_->Type(QStringLiteral("XY"));
  QCOMPARE(grid.Cell(0, 1), std::string("abXYcd"));
  host_->Press(Qt::Key_Left, Qt::ShiftModifier);
  host_->Type(QStringLiteral("Z"));
  QCOMPARE(grid.Cell(0, 1), std::string("abXZcd"));
}

// The ways an edit can end. The values pass through the data table as int and are cast back in the
// switch.
enum class CloseBy {
  Enter,
  Down,
  ClickOtherCell,
  ClickHeader,
  ClickBelowLastRow,
  ClickScrollBar,
  ClickOtherControl,
  Tab,
  ShiftTab,
  Wheel,
  ClearFocus,
};

void GridEditingTest::ClosingReportsTheTextOnce_data() {
  QTest::addColumn<int>("close_by");
  QTest::addColumn<QPoint>("current");  // the current cell afterwards

  QTest::newRow("Enter") << int(CloseBy::Enter) << QPoint(0, 1);
  QTest::newRow("Down") << int(CloseBy::Down) << QPoint(0, 2);
  QTest::newRow("a click on another cell") << int(CloseBy::ClickOtherCell) << QPoint(1, 2);
  QTest::newRow("a click on the header") << int(CloseBy::ClickHeader) << QPoint(0, 1);
  QTest::newRow("a click below the last row") << int(CloseBy::ClickBelowLastRow) << QPoint(0, 1);
  QTest::newRow("a click on the scroll bar") << int(CloseBy::ClickScrollBar) << QPoint(0, 1);
  QTest::newRow("a click on another control") << int(CloseBy::ClickOtherControl) << QPoint(0, 1);
  QTest::newRow("Tab") << int(CloseBy::Tab) << QPoint(0, 1);
  QTest::newRow("Shift+Tab") << int(CloseBy::ShiftTab) << QPoint(0, 1);
  // The wheel moves the current cell down a row, as Down does, so this case ends on (0, 2).
  QTest::newRow("the mouse wheel") << int(CloseBy::Wheel) << QPoint(0, 2);
  QTest::newRow("the focus leaving for no control") << int(CloseBy::ClearFocus) << QPoint(0, 1);
}

void GridEditingTest::ClosingReportsTheTextOnce() {
  QFETCH(int, close_by);
  QFETCH(QPoint, current);
  TStringGrid& grid = *host_->grid;
  // With twelve rows the edited row 1 is far from the last, so "q" adds none and the count can be
  // checked against 12 at the end.
  grid.SetRowCount(12);  // so that the scroll bar shows
  QCoreApplication::processEvents();
  host_->Type(QStringLiteral("q"));
  QCOMPARE(host_->reports.size(), std::size_t(1));

  switch (static_cast<CloseBy>(close_by)) {
    case CloseBy::Enter:
      host_->Press(Qt::Key_Return);
      break;
    case CloseBy::Down:
      host_->Press(Qt::Key_Down);
      break;
    case CloseBy::ClickOtherCell:
      host_->ClickCell(1, 2);
      break;
    case CloseBy::ClickHeader:
      host_->ClickCell(1, 0);
      break;
    case CloseBy::ClickBelowLastRow:
      // Without the extra height the rows fill the viewport, and a click at its bottom edge would
      // land on a cell.
      grid.resize(grid.width(), 400);  // room below the twelve rows
      host_->ClickViewport({10, grid.viewport()->height() - 1});
      break;
    case CloseBy::ClickScrollBar:
      QVERIFY(grid.verticalScrollBar()->isVisible());
      QTest::mouseClick(grid.verticalScrollBar(), Qt::LeftButton, {},
                        grid.verticalScrollBar()->rect().center());
      break;
    case CloseBy::ClickOtherControl:
      QTest::mouseClick(host_->before, Qt::LeftButton);
      break;
    case CloseBy::Tab:
      host_->Press(Qt::Key_Tab);
      break;
    case CloseBy::ShiftTab:
      // Qt delivers Shift+Tab as Key_Backtab with the Shift modifier, not as Key_Tab.
      host_->Press(Qt::Key_Backtab, Qt::ShiftModifier);
      break;
    case CloseBy::Wheel:
      // The event goes to the editor's viewport, which lies over the cell, so the grid must react
      // although it is not the direct receiver.
      host_->WheelOn(grid.InplaceEditor()->viewport(), true);
      break;
    case CloseBy::ClearFocus:
      // The editor holds the focus at this point. Afterwards no widget has it, so closing cannot
      // depend on another control receiving it.
      QApplication::focusWidget()->clearFocus();
      break;
  }

  QVERIFY(!grid.EditorMode());
  // Closing hides the editor and does not delete it, so the pointer can still be used here.
  QVERIFY(!grid.InplaceEditor()->isVisible());
  // One report from the keystroke and one from closing. Some of these actions both move the
  // current cell and take the focus from the editor, and the two together must still give a single
  // report.
  QCOMPARE(host_->reports.size(), std::size_t(2));
  QCOMPARE(host_->reports[1].col, 0);
  // The report names the cell that was edited, even where the current cell has already moved to
  // row 2.
  QCOMPARE(host_->reports[1].row, 1);
  QCOMPARE(host_->reports[1].value, std::string("q"));
  QCOMPARE(grid.Cell(0, 1), std::string("q"));
  QCOMPARE(QPoint(grid.Col(), grid.Row()), current);
  QCOMPARE(grid.RowCount(), 12);
}

void GridEditingTest::TabNeverTypesATab() {
  TStringGrid& grid = *host_->grid;
  host_->Type(QStringLiteral("a"));
  host_->Press(Qt::Key_Tab);
  // A single Tab goes from the open editor to the next control. It does not stop at the grid in
  // between, and the cell gets no tab character.
  QVERIFY(host_->after->hasFocus());
  QCOMPARE(grid.Cell(0, 1), std::string("a"));

  // Back in the grid, Tab leaves it again without opening or touching anything.
  host_->Press(Qt::Key_Backtab, Qt::ShiftModifier);
  QVERIFY(grid.hasFocus());
  QVERIFY(!grid.EditorMode());
  host_->Press(Qt::Key_Tab);
  QVERIFY(host_->after->hasFocus());
  QCOMPARE(grid.Cell(0, 1), std::string("a"));
}

void GridEditingTest::ContextMenuFocusKeepsTheEditorOpen() {
  TStringGrid& grid = *host_->grid;
  host_->Type(QStringLiteral("a"));
  // Qt gives this reason when a popup such as a context menu takes the focus. The event is sent by
  // hand, so no menu has to open. Closing here would take the editor away from under its own menu;
  // the ClearFocus case above shows the opposite outcome.
  QFocusEvent popup_focus_out(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(grid.InplaceEditor(), &popup_focus_out);
  QVERIFY(grid.EditorMode());
  QCOMPARE(host_->reports.size(), std::size_t(1));
}

void GridEditingTest::EditingSwitchedOffLeavesOpenEditorWorking() {
  TStringGrid& grid = *host_->grid;
  grid.FocusCell(0, 3);
  host_->Type(QStringLiteral("a"));
  // The option decides whether an editor may open, not whether an open one may go on. Typing "a"
  // in row 3 has already added row 4, which the Down below moves to.
  grid.SetOptions(DefaultGridOptions);
  QVERIFY(grid.EditorMode());
  host_->Press(Qt::Key_Down);  // moves on to the row the grow rule added
  QVERIFY(!grid.EditorMode());
  QCOMPARE(grid.Row(), 4);
  // With the first editor closed, the three ways of opening one must all fail, and row 4 stays
  // empty.
  host_->Press(Qt::Key_Return);
  host_->Press(Qt::Key_F2);
  host_->Type(QStringLiteral("b"));
  QVERIFY(!grid.EditorMode());
  QVERIFY(grid.Cell(0, 4).empty());

  grid.SetOptions(EditingGridOptions);
  grid.FocusCell(0, 3);
  host_->Press(Qt::Key_F2);
  // F2 appends to the stored "a", giving "ab". After editing is switched off, "c" must still be
  // stored and reported, not merely shown.
  host_->Type(QStringLiteral("b"));
  grid.SetOptions(DefaultGridOptions);
  host_->Type(QStringLiteral("c"));
  QCOMPARE(grid.Cell(0, 3), std::string("abc"));
  QCOMPARE(host_->reports.back().value, std::string("abc"));
}

void GridEditingTest::UntouchedCellKeepsBytesTheEditorCannotShow() {
  TStringGrid& grid = *host_->grid;
  // The literal is split because "\xfeb" would be read as one hex escape. The five bytes are 61 FF
  // FE 62 0A: FF and FE never occur in UTF-8, and a lone LF would turn into CR LF on its way
  // through the editor.
  const std::string invalid_utf8(
      "a\xff\xfe"
      "b\n",
      5);
  grid.SetCell(0, 1, invalid_utf8);
  host_->Press(Qt::Key_F2);
  // Moving the caret is not a change of text. Closing must therefore keep and report the stored
  // bytes, not a conversion of what the editor shows.
  host_->Press(Qt::Key_Left);
  host_->Press(Qt::Key_Return);
  QCOMPARE(grid.Cell(0, 1), invalid_utf8);
  QCOMPARE(host_->reports.back().value, invalid_utf8);
}

void GridEditingTest::PastedZeroCharactersAreNotStored() {
  TStringGrid& grid = *host_->grid;
  host_->Press(Qt::Key_F2);
  // The text is inserted by a direct call, not by a key or the clipboard, so the zero character
  // must be dropped wherever the text comes from.
  grid.InplaceEditor()->insertPlainText(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
  QCOMPARE(grid.Cell(0, 1), std::string("ab"));
}

// How a text reaches a cell.
enum class Input { TypedIntoGrid, TypedIntoEditor, InputMethod, CtrlV, ShiftInsert };

void GridEditingTest::CharactersTheTextCannotHoldAreRefused_data() {
  QTest::addColumn<bool>("utf8");
  QTest::addColumn<int>("input");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QByteArray>("stored");  // empty: refused, the cell keeps "ab"

  const QString euro = QStringLiteral("\u20ac");
  const QString e_grave = QStringLiteral("\u00e8");
  // Half of a surrogate pair. It is not a character by itself, so even UTF-8 has no bytes for it.
  const QString lone_surrogate(QChar(0xd800));
  // The character would have replaced "ab". It is refused, but the editor opens all the same and
  // still shows "ab".
  QTest::newRow("C locale: a typed euro sign that opens the editor")
      << false << int(Input::TypedIntoGrid) << euro << QByteArray();
  QTest::newRow("C locale: a euro sign typed in the editor")
      << false << int(Input::TypedIntoEditor) << euro << QByteArray();
  QTest::newRow("C locale: a euro sign from an input method")
      << false << int(Input::InputMethod) << euro << QByteArray();
  // The paste is refused as a whole: "x" and "y" are not stored either, although both would fit.
  QTest::newRow("C locale: a paste with a euro sign inside, Ctrl+V")
      << false << int(Input::CtrlV) << QStringLiteral("x%1y").arg(euro) << QByteArray();
  QTest::newRow("C locale: a paste with a euro sign inside, Shift+Insert")
      << false << int(Input::ShiftInsert) << QStringLiteral("x%1y").arg(euro) << QByteArray();
  // Typed into the grid, the character replaces "ab", so the cell holds E8 alone. In the cases
  // below F2 comes first, and E8 follows "ab".
  QTest::newRow("C locale: a typed e grave that opens the editor is byte E8")
      << false << int(Input::TypedIntoGrid) << e_grave << QByteArray("\xe8");
  QTest::newRow("C locale: an e grave typed in the editor")
      << false << int(Input::TypedIntoEditor) << e_grave << QByteArray("ab\xe8");
  QTest::newRow("C locale: an e grave from an input method")
      << false << int(Input::InputMethod) << e_grave << QByteArray("ab\xe8");
  QTest::newRow("C locale: a pasted e grave")
      << false << int(Input::CtrlV) << QStringLiteral("x%1y").arg(e_grave)
      << QByteArray("abx\xe8y");
  QTest::newRow("UTF-8: a euro sign typed in the editor")
      << true << int(Input::TypedIntoEditor) << euro << QByteArray("ab\xe2\x82\xac");
  QTest::newRow("UTF-8: a paste with a lone surrogate inside")
      << true << int(Input::CtrlV) << QStringLiteral("x%1y").arg(lone_surrogate) << QByteArray();
}

void GridEditingTest::CharactersTheTextCannotHoldAreRefused() {
  QFETCH(bool, utf8);
  QFETCH(int, input);
  QFETCH(QString, text);
  QFETCH(QByteArray, stored);
  const std::optional<CharacterSet> c_locale = CharacterSet::FromLocale("C");
  QVERIFY(c_locale.has_value());
  // This has to come before any text is set or typed, since the set decides which characters are
  // accepted and what bytes they become. The check above guards the dereference.
  SetProcessCharacterSet(utf8 ? CharacterSet::Utf8() : *c_locale);
  TStringGrid& grid = *host_->grid;
  grid.SetCell(0, 1, "ab");
  if (Input(input) != Input::TypedIntoGrid) host_->Press(Qt::Key_F2);

  switch (Input(input)) {
    case Input::TypedIntoGrid:
    case Input::TypedIntoEditor:
      host_->Type(text);
      break;
    // An input method delivers its text in an event of its own, without key presses, so a check
    // made only on keys would let the euro sign through.
    case Input::InputMethod: {
      QInputMethodEvent composed;
      composed.setCommitString(text);
      QApplication::sendEvent(grid.InplaceEditor(), &composed);
      break;
    }
    case Input::CtrlV:
    case Input::ShiftInsert:
      QApplication::clipboard()->setText(text);
      if (Input(input) == Input::CtrlV) {
        host_->Press(Qt::Key_V, Qt::ControlModifier);
      } else {
        host_->Press(Qt::Key_Insert, Qt::ShiftModifier);
      }
      break;
  }

  QVERIFY(grid.EditorMode());
  // Empty can stand for refusal because each accepted case stores at least one byte.
  if (stored.isEmpty()) {
    QCOMPARE(host_->EditorText(), QStringLiteral("ab"));
    // A refused input is not a change, so nothing is reported. SetCell above is not reported
    // either, or the list would not be empty.
    QVERIFY(host_->reports.empty());
    host_->Press(Qt::Key_Return);
    QCOMPARE(grid.Cell(0, 1), std::string("ab"));
  } else {
    QCOMPARE(host_->reports.back().value, stored.toStdString());
    // The bytes must be right both in the last report, made while typing or pasting, and in the
    // cell after the editor has closed.
    host_->Press(Qt::Key_Return);
    QCOMPARE(grid.Cell(0, 1), stored.toStdString());
  }
}

}  // namespace mutatesto

// The class is defined in this source file, so this function is how other sources can create it.
// The caller owns the result, which has no parent.
QObject* MakeGridEditingTest() { return new mutatesto::GridEditingTest; }

#include "GridEditingTest.moc"
