// SPDX-License-Identifier: GPL-3.0-or-later
// The grid's keyboard: the keys of the grid itself and those of the open cell editor.
#include <QtTest>
#include <memory>

#include "GridHost.h"
#include "TInplaceEdit.h"

namespace mutatesto {

// Presses one key at a time and compares the grid's current cell, editor state and reports with
// the expected ones. Two of the tests are table-driven: a _data slot fills the rows, and the slot
// of the same name fetches one row per run. The first covers keys pressed while the grid itself
// has the focus, the second those pressed in an open editor. Keys that nobody consumed are read
// from the host's window_keys, edits from its reports.
class GridKeysTest final : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls init and cleanup around every data row, so each row starts with a new window,
  // four grid rows, the current cell at (0, 1) and empty records.
  void init() {
    host_ = std::make_unique<GridHost>();
    host_->ShowAndFocusGrid();
  }
  void cleanup() { host_.reset(); }

  void GridKeysMoveOpenOrPassToTheWindow_data();
  void GridKeysMoveOpenOrPassToTheWindow();
  void ShiftWithMoveKeysWidensTheSelectedRange();
  void TabLeavesTheGrid();
  void EditorKeys_data();
  void EditorKeys();
  void KeyRolesFollowEditing();

 private:
  std::unique_ptr<GridHost> host_;
};

// Makes 40 rows: the 15 moves once with editing on and once with it off, then 10 keys whose effect
// depends on the mode.
void GridKeysTest::GridKeysMoveOpenOrPassToTheWindow_data() {
  QTest::addColumn<bool>("editing");
  QTest::addColumn<int>("row_count");
  QTest::addColumn<QPoint>("start");  // (column, row)
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<QPoint>("expected");
  QTest::addColumn<bool>("editor_open");
  QTest::addColumn<bool>("to_window");

  struct Move {
    const char* name;
    int row_count;
    QPoint start;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QPoint expected;
    bool to_window;
  };
  // A page is three rows, as four fit and the header takes one: PgDn goes from row 1 to 4. From
  // row 2 of four it would reach 5 and is held at 3; PgUp from row 2 would reach -1 and is held at
  // 1.
  const Move moves[] = {
      {"Down moves to the next row", 4, {0, 1}, Qt::Key_Down, {}, {0, 2}, false},
      {"Down in the last row stays and adds no row", 4, {0, 3}, Qt::Key_Down, {}, {0, 3}, false},
      {"Up stops at row 1, the header never becomes current",
       4,
       {1, 1},
       Qt::Key_Up,
       {},
       {1, 1},
       false},
      {"Right goes to column 1", 4, {0, 2}, Qt::Key_Right, {}, {1, 2}, false},
      {"Right stops at column 1", 4, {1, 2}, Qt::Key_Right, {}, {1, 2}, false},
      {"Left stops at column 0", 4, {0, 2}, Qt::Key_Left, {}, {0, 2}, false},
      {"Home goes to column 0 of the row", 4, {1, 3}, Qt::Key_Home, {}, {0, 3}, false},
      {"End goes to column 1 of the row", 4, {0, 2}, Qt::Key_End, {}, {1, 2}, false},
      {"Ctrl+Home goes to the first pair cell",
       4,
       {1, 3},
       Qt::Key_Home,
       Qt::ControlModifier,
       {0, 1},
       false},
      {"Ctrl+End goes to column 1 of the last row",
       10,
       {0, 1},
       Qt::Key_End,
       Qt::ControlModifier,
       {1, 9},
       false},
      {"PgDn moves one page of rows", 10, {0, 1}, Qt::Key_PageDown, {}, {0, 4}, false},
      {"PgDn stops at the last row", 4, {0, 2}, Qt::Key_PageDown, {}, {0, 3}, false},
      {"PgUp stops at row 1", 10, {0, 2}, Qt::Key_PageUp, {}, {0, 1}, false},
      {"Delete does nothing", 4, {0, 2}, Qt::Key_Delete, {}, {0, 2}, false},
      {"Esc goes to the window", 4, {0, 2}, Qt::Key_Escape, {}, {0, 2}, true},
  };
  // Running every move in both modes shows that these keys neither depend on editing nor open the
  // editor, hence the fixed false for editor_open.
  for (const bool editing : {false, true}) {
    for (const Move& move : moves) {
      // A value's type must match its column's, so the key and the modifiers are stored as int and
      // turned back into Qt types by the test. The mode in the name keeps the two runs of a move
      // apart.
      QTest::addRow("%s (editing %s)", move.name, editing ? "on" : "off")
          << editing << move.row_count << move.start << int(move.key) << int(move.modifiers)
          << move.expected << false << move.to_window;
    }
  }

  struct ModeKey {
    const char* name;
    bool editing;
    Qt::Key key;
    bool editor_open;
    bool to_window;
  };
  const ModeKey mode_keys[] = {
      {"Enter opens the editor", true, Qt::Key_Return, true, false},
      {"Enter goes to the window for the default button", false, Qt::Key_Return, false, true},
      {"F2 opens the editor", true, Qt::Key_F2, true, false},
      {"F2 opens nothing", false, Qt::Key_F2, false, true},
      {"A letter opens the editor", true, Qt::Key_N, true, false},
      {"A letter goes to the window as an access key", false, Qt::Key_N, false, true},
      {"Space opens the editor", true, Qt::Key_Space, true, false},
      {"Space goes to the window", false, Qt::Key_Space, false, true},
      {"Backspace opens the editor", true, Qt::Key_Backspace, true, false},
      {"Backspace goes to the window", false, Qt::Key_Backspace, false, true},
  };
  for (const ModeKey& mode_key : mode_keys) {
    // Start and expected cell are both (1, 2), because none of these keys may move the current
    // cell, whether it opens the editor or goes to the window.
    QTest::addRow("%s (editing %s)", mode_key.name, mode_key.editing ? "on" : "off")
        << mode_key.editing << 4 << QPoint(1, 2) << int(mode_key.key) << 0 << QPoint(1, 2)
        << mode_key.editor_open << mode_key.to_window;
  }
}

void GridKeysTest::GridKeysMoveOpenOrPassToTheWindow() {
  QFETCH(bool, editing);
  QFETCH(int, row_count);
  QFETCH(QPoint, start);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(QPoint, expected);
  QFETCH(bool, editor_open);
  QFETCH(bool, to_window);
  TStringGrid& grid = *host_->grid;
  grid.SetOptions(editing ? EditingGridOptions : DefaultGridOptions);
  grid.SetRowCount(row_count);
  grid.FocusCell(start.x(), start.y());

  host_->Press(static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));

  QCOMPARE(QPoint(grid.Col(), grid.Row()), expected);
  QCOMPARE(grid.EditorMode(), editor_open);
  QCOMPARE(host_->EditorHasFocus(), editor_open);
  // A true row needs exactly this one key in the record. A false row accepts any other record, so
  // a modifier's own key press, which QTest sends separately, does not disturb the Ctrl rows.
  QCOMPARE(host_->window_keys == std::vector<int>{key}, to_window);
  QCOMPARE(grid.RowCount(), row_count);
  // Opening the editor reports nothing by itself; a typed character is reported as the text.
  const bool types_text = key == Qt::Key_N || key == Qt::Key_Space;
  QCOMPARE(host_->reports.size(), std::size_t(editor_open && types_text ? 1 : 0));
  if (!host_->reports.empty()) {
    // QTest derives the text from the key and modifiers: Key_N without Shift types a small "n".
    QCOMPARE(host_->reports[0].value, std::string(key == Qt::Key_N ? "n" : " "));
  }
}

// The range spans from an anchor, here the starting cell (0, 1), to the current cell, and is
// written as left, top, right, bottom. Two Downs reach (0, 3); Right and Up then lead to (1, 2),
// so the range shrinks to rows 1 to 2 while it widens to both columns.
void GridKeysTest::ShiftWithMoveKeysWidensTheSelectedRange() {
  TStringGrid& grid = *host_->grid;
  host_->Press(Qt::Key_Down, Qt::ShiftModifier);
  host_->Press(Qt::Key_Down, Qt::ShiftModifier);
  QCOMPARE(grid.Row(), 3);
  QCOMPARE(grid.Selection(), (TGridRect{0, 1, 0, 3}));
  host_->Press(Qt::Key_Right, Qt::ShiftModifier);
  host_->Press(Qt::Key_Up, Qt::ShiftModifier);
  QCOMPARE(QPoint(grid.Col(), grid.Row()), QPoint(1, 2));
  QCOMPARE(grid.Selection(), (TGridRect{0, 1, 1, 2}));
  host_->Press(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(grid.Selection(), (TGridRect{0, 1, 0, 1}));  // the header stays out of the range
  host_->Press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(grid.Selection(), (TGridRect{0, 1, 1, 3}));
  // A move without Shift gives up the anchor: the current cell goes from (1, 3) to (0, 3) and the
  // range becomes that cell alone.
  host_->Press(Qt::Key_Left);
  QCOMPARE(grid.Selection(), (TGridRect{0, 3, 0, 3}));
}

void GridKeysTest::TabLeavesTheGrid() {
  // With editing on the grid takes typed text, yet Tab must still change the focus instead of
  // opening the editor.
  host_->grid->SetOptions(EditingGridOptions);
  host_->Press(Qt::Key_Tab);
  QVERIFY(host_->after->hasFocus());
  host_->grid->setFocus();
  // Qt reports Shift+Tab as Key_Backtab with the Shift modifier still set.
  host_->Press(Qt::Key_Backtab, Qt::ShiftModifier);
  QVERIFY(host_->before->hasFocus());
}

// F2 leaves the caret behind the stored text, so "abc" with "x" typed reads "abcx" before the
// tested key arrives. The reports column leaves out the reports made by typing.
void GridKeysTest::EditorKeys_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<QString>("stored");  // the cell's text before the editor opens
  QTest::addColumn<QString>("typed");   // typed after F2, before the key
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<bool>("editor_open");
  QTest::addColumn<int>("expected_row");
  QTest::addColumn<QString>("expected_text");
  QTest::addColumn<int>("reports");  // reports caused by the key itself

  const int ctrl = Qt::ControlModifier;
  const int shift = Qt::ShiftModifier;
  // The arguments follow the order of the columns above; a new column needs its place in both.
  auto row = [](const char* name, int start_row, const char* stored, const char* typed, Qt::Key key,
                int modifiers, bool open, int expected_row, const char* text, int reports) {
    QTest::newRow(name) << start_row << QString(stored) << QString(typed) << int(key) << modifiers
                        << open << expected_row << QString(text) << reports;
  };
  // Closing the editor reports the cell's text once more, even though typing has already changed
  // it; that is the 1 in the rows that close.
  row("Enter closes the editor on the same cell", 2, "abc", "x", Qt::Key_Return, 0, false, 2,
      "abcx", 1);
  // The keypad's Enter has a key code of its own, Key_Enter, so it needs a separate row beside
  // Key_Return.
  row("Keypad Enter closes the editor", 2, "abc", "x", Qt::Key_Enter, Qt::KeypadModifier, false, 2,
      "abcx", 1);
  row("Esc keeps the typed text and the editor open", 2, "abc", "x", Qt::Key_Escape, 0, true, 2,
      "abcx", 0);
  row("Ctrl+Enter inserts CR LF", 2, "abc", "x", Qt::Key_Return, ctrl, true, 2, "abcx\r\n", 1);
  row("Up closes the editor and moves up", 2, "abc", "x", Qt::Key_Up, 0, false, 1, "abcx", 1);
  row("Down closes the editor and moves down", 2, "abc", "x", Qt::Key_Down, 0, false, 3, "abcx", 1);
  // From row 2 of four, a page and a single step end alike: on row 1 going up, on row 3 going
  // down.
  row("PgUp closes the editor and moves up", 2, "abc", "x", Qt::Key_PageUp, 0, false, 1, "abcx", 1);
  row("PgDn closes the editor and moves down", 2, "abc", "x", Qt::Key_PageDown, 0, false, 3, "abcx",
      1);
  // With no row to move to, the editor does not close, and so nothing is reported either.
  row("Up in row 1 keeps the editor open", 1, "abc", "x", Qt::Key_Up, 0, true, 1, "abcx", 0);
  row("PgUp in row 1 keeps the editor open", 1, "abc", "x", Qt::Key_PageUp, 0, true, 1, "abcx", 0);
  // The typed text must be blank here: "x" in row 3 would make the host add a fifth row, and Down
  // would then have somewhere to go.
  row("Down in the last row keeps the editor open", 3, "", " ", Qt::Key_Down, 0, true, 3, " ", 0);
  row("Left moves the caret, not the cell", 2, "abc", "x", Qt::Key_Left, 0, true, 2, "abcx", 0);
  // At the end of the text the caret has nowhere to go, and the key must not spill over into
  // column 1.
  row("Right at the end of the text stays in the cell", 2, "abc", "x", Qt::Key_Right, 0, true, 2,
      "abcx", 0);
  row("Ctrl+Right at the end of the text stays in the cell", 2, "abc", "x", Qt::Key_Right, ctrl,
      true, 2, "abcx", 0);
  row("Home stays in the cell", 2, "abc", "x", Qt::Key_Home, 0, true, 2, "abcx", 0);
  row("Shift+Home selects inside the cell", 2, "abc", "x", Qt::Key_Home, shift, true, 2, "abcx", 0);
  row("End stays in the cell", 2, "abc", "x", Qt::Key_End, 0, true, 2, "abcx", 0);
  row("F2 keeps the editor open", 2, "abc", "x", Qt::Key_F2, 0, true, 2, "abcx", 0);
  row("Insert does nothing", 2, "abc", "x", Qt::Key_Insert, 0, true, 2, "abcx", 0);
  // Only a real change is reported: Backspace turns "abcx" into "abc" and counts 1, while Delete
  // behind the last character counts 0.
  row("Backspace deletes and reports", 2, "abc", "x", Qt::Key_Backspace, 0, true, 2, "abc", 1);
  row("Delete at the end of the text changes nothing", 2, "abc", "x", Qt::Key_Delete, 0, true, 2,
      "abcx", 0);
}

void GridKeysTest::EditorKeys() {
  QFETCH(int, row);
  QFETCH(QString, stored);
  QFETCH(QString, typed);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(bool, editor_open);
  QFETCH(int, expected_row);
  QFETCH(QString, expected_text);
  QFETCH(int, reports);
  TStringGrid& grid = *host_->grid;
  // Must come before F2, which opens the editor only with editing on.
  grid.SetOptions(EditingGridOptions);
  grid.SetCell(0, row, stored.toStdString());
  grid.FocusCell(0, row);
  host_->Press(Qt::Key_F2);
  host_->Type(typed);
  // Both counts are taken after typing, so that the checks below see only what the tested key did.
  const std::size_t reports_before = host_->reports.size();
  const int row_count = grid.RowCount();

  host_->Press(static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));

  QCOMPARE(grid.EditorMode(), editor_open);
  QCOMPARE(host_->EditorHasFocus(), editor_open);
  // The focus has to return to the grid when the editor closes, or the next key would miss it.
  QCOMPARE(grid.hasFocus(), !editor_open);
  QCOMPARE(QPoint(grid.Col(), grid.Row()), QPoint(0, expected_row));
  // Reads the row that was edited, not expected_row: after Down from row 2 the current row is 3,
  // but the text belongs to row 2.
  QCOMPARE(QString::fromStdString(grid.Cell(0, row)), expected_text);
  QCOMPARE(host_->reports.size() - reports_before, std::size_t(reports));
  if (reports > 0) {
    QCOMPARE(host_->reports.back().row, row);
    QCOMPARE(QString::fromStdString(host_->reports.back().value), expected_text);
  }
  QCOMPARE(grid.RowCount(), row_count);
  QVERIFY(host_->window_keys.empty());  // the editor keeps every key it is given
}

// The wishes grow with the state: none by default, Return and typed text with editing on, and
// Escape as well once the editor is open. This agrees with the key tables, where Esc reaches the
// window from the grid but stays in the editor.
void GridKeysTest::KeyRolesFollowEditing() {
  TStringGrid& grid = *host_->grid;
  QVERIFY(!grid.WantsReturn() && !grid.WantsEscape() && !grid.WantsTypedText());
  grid.SetOptions(EditingGridOptions);
  QVERIFY(grid.WantsReturn() && !grid.WantsEscape() && grid.WantsTypedText());
  host_->Press(Qt::Key_F2);
  const TInplaceEdit* editor = grid.InplaceEditor();
  QVERIFY(editor != nullptr);
  QVERIFY(editor->WantsReturn() && editor->WantsEscape() && editor->WantsTypedText());
}

}  // namespace mutatesto

// The caller owns the returned object; main holds it in a unique_ptr for the length of its run.
// The function stands outside the namespace to match main's declaration.
QObject* MakeGridKeysTest() { return new mutatesto::GridKeysTest; }

#include "GridKeysTest.moc"
