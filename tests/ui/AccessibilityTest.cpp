// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a screen reader reads it through Qt's accessibility layer: the grid as a
// table of its cells, the cell editor, the status bar, the buttons' access keys, the memo.
#include <QAccessible>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "CharacterSet.h"
#include "LiveWindow.h"
#include "ProcessCharacterSet.h"
#include "ProgressIndicator.h"
#include "ScreenReader.h"
#include "TApplication.h"
#include "TBitBtn.h"
#include "TInplaceEdit.h"
#include "TMemo.h"
#include "TStatusBar.h"
#include "TStringGrid.h"
#include "Unit1.h"

namespace mutatesto {
namespace {

using test::LiveWindow;

// An event as the update handler saw it, with the interface it names.
struct SeenEvent {
  QAccessible::Event type;
  // Kept to tell by identity which object an event was about; null when the event names no
  // interface.
  QAccessibleInterface* target;
  QString name;  // the target's name when the event came
  QString text;  // the text inserted, for TextInserted
  // Set only for TableModelChanged. In other events the rows stay at -1, which is no valid row.
  QAccessibleTableModelChangeEvent::ModelChangeType change = {};
  int first_row = -1;
  int last_row = -1;
};

// Events in the order they came. A global, because the update handler is a plain function with no
// object to hold them; init() empties it before each test and each row of test data.
std::vector<SeenEvent> seen_events;

// Copies what the tests need while the event is being handled. The name must be read now: by the
// time a test looks, the target may already have another one.
void RecordEvent(QAccessibleEvent* event) {
  SeenEvent seen{event->type(), event->accessibleInterface(), {}, {}};
  if (seen.target != nullptr) seen.name = seen.target->text(QAccessible::Name);
  // The type decides which class the event is, so each cast stands behind its own check.
  if (event->type() == QAccessible::TextInserted) {
    seen.text = static_cast<QAccessibleTextInsertEvent*>(event)->textInserted();
  }
  if (event->type() == QAccessible::TableModelChanged) {
    const auto* change = static_cast<QAccessibleTableModelChangeEvent*>(event);
    seen.change = change->modelChangeType();
    seen.first_row = change->firstRow();
    seen.last_row = change->lastRow();
  }
  seen_events.push_back(seen);
}

// Keeps the order of arrival, so back() is the latest event. The result is a copy and stays as it
// is when more events come in.
std::vector<SeenEvent> EventsOf(QAccessible::Event type) {
  std::vector<SeenEvent> events;
  std::copy_if(seen_events.begin(), seen_events.end(), std::back_inserter(events),
               [type](const SeenEvent& event) { return event.type == type; });
  return events;
}

// Qt keeps the interface it makes for an object and returns the same one on later calls, which is
// why tests can compare these pointers with the targets of events.
QAccessibleInterface* Accessible(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}

// "row,column" of a cell of the table.
QString Place(QAccessibleInterface* cell) {
  // Places are those of the accessible table, which starts at the first pair and leaves out the
  // header row. The cell clicked as ClickCell(0, 1), column 0 of grid row 1, is therefore "0,0".
  const QAccessibleTableCellInterface* place = cell->tableCellInterface();
  return QStringLiteral("%1,%2").arg(place->rowIndex()).arg(place->columnIndex());
}

// The names of all cells, row by row.
QStringList CellNames(QAccessibleTableInterface* table) {
  QStringList names;
  // Asks for the counts on each turn, so the list follows the table as it is now: three rows of
  // two columns give six names.
  for (int row = 0; row < table->rowCount(); ++row) {
    for (int col = 0; col < table->columnCount(); ++col) {
      names << table->cellAt(row, col)->text(QAccessible::Name);
    }
  }
  return names;
}

// Presses keys written as QKeySequence does ("Down", "Shift+Right"), in turn.
void PressKeys(LiveWindow& window, const QStringList& keys) {
  for (const QString& text : keys) {
    // Takes the first combination of the text only: "Shift+Right" becomes the key Right with the
    // Shift modifier. Several keys have to be separate entries of the list.
    const QKeyCombination key = QKeySequence(text)[0];
    window.Press(key.key(), key.keyboardModifiers());
  }
}

// Types into the open editor or the grid; "\n" is Ctrl+Enter, a line break in the cell.
void TypeCellText(LiveWindow& window, const QString& text) {
  // "a\nb" is typed as "a", Ctrl+Enter, "b". A text without a break is one line, and no Ctrl+Enter
  // is pressed.
  const QStringList lines = text.split(u'\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) window.Press(Qt::Key_Return, Qt::ControlModifier);
    window.Type(lines[i]);
  }
}

// Opens a file, which switches the grid's editing on, and makes the window active again, as
// the window system would once the file dialog has gone.
void OpenAFile(LiveWindow& window) {
  window.Open(window.WriteFile(QStringLiteral("a.txt"), "uno due\r\n"));
  QApplication::setActiveWindow(&window.form);
  // A failed QVERIFY leaves only this helper. The test is marked as failed, but its body carries
  // on after the call.
  QVERIFY(QTest::qWaitForWindowActive(&window.form));
}

}  // namespace

// Qt Test runs each private slot as a test, once for every row its _data partner adds. Most tests
// build a LiveWindow, act on it by mouse and keyboard, and then compare two views: what the
// accessible interfaces answer when asked, and which events RecordEvent collected on the way.
class AccessibilityTest final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // A skip in initTestCase skips the whole class, as no test here can say anything without an
    // accessibility layer.
    if (!ArriveAsAScreenReader(RecordEvent)) QSKIP("This platform offers no accessibility");
  }
  // Runs before every test and data row, so no row sees the events of an earlier one. Events from
  // building the window still count; tests that must not see them clear the list again.
  void init() { seen_events.clear(); }

  void ControlsReadAsWhatTheyAre_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key_binding");
    const struct {
      const char* control;
      QAccessible::Role role;
      const char* name;
      const char* key_binding;
    } controls[] = {
        {"BtnApri", QAccessible::Button, "Apri...", "Alt+A"},
        {"BtnSalva", QAccessible::Button, "Salva", "Alt+S"},
        {"BtnOk", QAccessible::Button, "Ok", "Alt+O"},
        {"BtnAnnulla", QAccessible::Button, "Annulla", "Alt+U"},
        {"BtnChiudi", QAccessible::Button, "Chiudi", "Alt+C"},
        {"BtnCancella", QAccessible::Button, "Cancella", "Alt+N"},
        {"Memo", QAccessible::EditableText, "Testo", ""},
        {"StatusBar1", QAccessible::StatusBar, "", ""},
        {"Ricerca", QAccessible::Table, "Tabella delle sostituzioni", ""},
    };
    // The role is passed as an int because QFETCH must name exactly the type the column was
    // declared with.
    for (const auto& row : controls) {
      QTest::newRow(row.control) << row.control << int(row.role) << row.name << row.key_binding;
    }
  }

  void ControlsReadAsWhatTheyAre() {
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(QString, key_binding);
    LiveWindow window;
    QVERIFY(window.active);
    auto* widget = window.form.findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    QAccessibleInterface* iface = Accessible(widget);
    QCOMPARE(int(iface->role()), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QAccessibleActionInterface* actions = iface->actionInterface();
    // Controls without actions, and actions without keys, both end up as an empty list, whose
    // value(0) is an empty string. That matches the "" in the table without a special case.
    const QStringList bindings =
        actions != nullptr
            ? actions->keyBindingsForAction(QAccessibleActionInterface::pressAction())
            : QStringList();
    QCOMPARE(bindings.value(0), key_binding);
    // A key binding was found, so `actions` cannot be null here. The press action must be offered
    // exactly while the button is enabled; its key is reported in either state.
    if (!key_binding.isEmpty()) {
      QCOMPARE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()),
               widget->isEnabled());
    }
  }

  void GridReadsAsATableOfTheTypedPairs_data() {
    // The grid begins with three rows of pairs, hence six cells even for one typed pair. Each
    // row's cell list must have an even length, as the test takes half of it for the row count.
    QTest::addColumn<QStringList>("typed");  // find and replace texts, pair after pair
    QTest::addColumn<QStringList>("cells");  // every cell's name, row by row
    QTest::newRow("one pair") << QStringList{"uno", "1"} << QStringList{"uno", "1", "", "", "", ""};
    QTest::newRow("letters beyond ASCII read as typed")
        << QStringList{"perché", "così"} << QStringList{"perché", "così", "", "", "", ""};
    QTest::newRow("a line break reads as a space")
        << QStringList{"a\nb", "c"} << QStringList{"a b", "c", "", "", "", ""};
    // The third pair goes into the last row, which makes a fourth, empty one: eight cells.
    QTest::newRow("typing in the last row adds a row")
        << QStringList{"a", "1", "b", "2", "c", "3"}
        << QStringList{"a", "1", "b", "2", "c", "3", "", ""};
  }

  void GridReadsAsATableOfTheTypedPairs() {
    QFETCH(QStringList, typed);
    QFETCH(QStringList, cells);
    LiveWindow window;
    OpenAFile(window);
    // Column 0 of grid row 1, the find cell of the first pair; grid row 0 holds the headers.
    window.ClickCell(0, 1);
    for (qsizetype i = 0; i < typed.size(); i += 2) {
      TypeCellText(window, typed[i]);
      // Return closes the editor first, so that the arrow moves between cells and not inside the
      // text. After the second text, Down and Left lead to the find cell of the next pair.
      PressKeys(window, {"Return", "Right"});
      TypeCellText(window, typed[i + 1]);
      PressKeys(window, {"Return", "Down", "Left"});
    }

    QAccessibleInterface* grid = Accessible(window.form.Ricerca);
    QAccessibleTableInterface* table = grid->tableInterface();
    QVERIFY(table != nullptr);
    QCOMPARE(table->columnCount(), 2);
    QCOMPARE(table->rowCount(), cells.size() / 2);
    QCOMPARE(CellNames(table), cells);
    // The two column headers are children too and come before the cells: six cells make eight
    // children.
    QCOMPARE(grid->childCount(), 2 + cells.size());
    const QStringList headers{"Trova", "Sostituisci"};
    for (int col = 0; col < 2; ++col) {
      QCOMPARE(grid->child(col)->role(), QAccessible::ColumnHeader);
      QCOMPARE(grid->child(col)->text(QAccessible::Name), headers[col]);
      QCOMPARE(table->columnDescription(col), headers[col]);
    }
    for (int row = 0; row < table->rowCount(); ++row) {
      for (int col = 0; col < 2; ++col) {
        QAccessibleInterface* cell = table->cellAt(row, col);
        QCOMPARE(cell->role(), QAccessible::Cell);
        QCOMPARE(cell->text(QAccessible::Value), cell->text(QAccessible::Name));
        QCOMPARE(cell->parent(), grid);
        // The way from a cell to its index and back must end at the same object, or a reader
        // walking the tree would lose its place.
        QCOMPARE(grid->child(grid->indexOfChild(cell)), cell);
        QCOMPARE(Place(cell), QStringLiteral("%1,%2").arg(row).arg(col));
        const QList<QAccessibleInterface*> header = cell->tableCellInterface()->columnHeaderCells();
        QCOMPARE(header.size(), 1);
        QCOMPARE(header[0]->text(QAccessible::Name), headers[col]);
      }
    }
  }

  void CurrentCellIsFocusedAndSelected_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("focused");       // "row,column" in the table
    QTest::addColumn<QStringList>("selected");  // row by row
    QTest::newRow("clicked into the grid") << QStringList{} << "0,0" << QStringList{"0,0"};
    QTest::newRow("Down") << QStringList{"Down"} << "1,0" << QStringList{"1,0"};
    QTest::newRow("Down, Right") << QStringList{"Down", "Right"} << "1,1" << QStringList{"1,1"};
    // The last cell of a new grid, third row and second column, is "2,1" when counted from zero.
    QTest::newRow("Ctrl+End goes to the last cell")
        << QStringList{"Ctrl+End"} << "2,1" << QStringList{"2,1"};
    QTest::newRow("Shift widens the range, the far corner is current")
        << QStringList{"Shift+Down", "Shift+Right"} << "1,1"
        << QStringList{"0,0", "0,1", "1,0", "1,1"};
    QTest::newRow("a move without Shift narrows the range again")
        << QStringList{"Shift+Down", "Shift+Right", "Up"} << "0,1" << QStringList{"0,1"};
  }

  void CurrentCellIsFocusedAndSelected() {
    QFETCH(QStringList, keys);
    // Exactly one cell is expected to have the focus, even when a range of four is selected.
    QFETCH(QString, focused);
    QFETCH(QStringList, selected);
    LiveWindow window;
    window.ClickCell(0, 1);
    QVERIFY(window.form.Ricerca->hasFocus());
    QCoreApplication::processEvents();
    PressKeys(window, keys);

    QAccessibleTableInterface* table = Accessible(window.form.Ricerca)->tableInterface();
    // The selection is read in two ways, from the state of each cell and from the table's own
    // list, and both must give the same cells in the same order.
    QStringList focused_cells;
    QStringList selected_cells;
    for (int row = 0; row < table->rowCount(); ++row) {
      for (int col = 0; col < 2; ++col) {
        QAccessibleInterface* cell = table->cellAt(row, col);
        if (cell->state().focused) focused_cells << Place(cell);
        if (cell->state().selected) selected_cells << Place(cell);
      }
    }
    QCOMPARE(focused_cells, QStringList{focused});
    QCOMPARE(selected_cells, selected);
    QStringList table_selection;
    for (QAccessibleInterface* cell : table->selectedCells()) table_selection << Place(cell);
    QCOMPARE(table_selection, selected);

    // What a screen reader learns from the events alone: where the focus went last, and the
    // selected cells from the first pair cell on, added and removed one by one.
    const std::vector<SeenEvent> focus_events = EventsOf(QAccessible::Focus);
    QVERIFY(!focus_events.empty());
    // Splits "row,column" at the comma: "2,1" leads to cellAt(2, 1). Only the last focus event
    // counts, as the keys may cause several.
    QCOMPARE(focus_events.back().target, table->cellAt(focused.section(u',', 0, 0).toInt(),
                                                       focused.section(u',', 1, 1).toInt()));
    // The first cell is taken as selected before any event. Shift+Down and Shift+Right must add
    // "1,0", "0,1" and "1,1" to it, and a following Up must remove all but "0,1". A repeated
    // SelectionAdd would leave a double entry and fail the comparison.
    QStringList from_events{"0,0"};
    for (const SeenEvent& event : seen_events) {
      if (event.type == QAccessible::SelectionAdd) from_events << Place(event.target);
      if (event.type == QAccessible::SelectionRemove) from_events.removeAll(Place(event.target));
    }
    // Events may come in any order. Sorting as text gives the row-by-row order, since the rows and
    // columns here have one digit each.
    from_events.sort();
    QCOMPARE(from_events, selected);
  }

  void TypingReportsTheNewTextAndTheAddedRow() {
    LiveWindow window;
    OpenAFile(window);
    QAccessibleInterface* grid = Accessible(window.form.Ricerca);
    QAccessibleTableInterface* table = grid->tableInterface();
    // Taken before the row is added, to show afterwards that the known cells were kept and not
    // made anew.
    std::vector<QAccessible::Id> ids;
    for (int row = 0; row < table->rowCount(); ++row) {
      for (int col = 0; col < 2; ++col)
        ids.push_back(QAccessible::uniqueId(table->cellAt(row, col)));
    }
    // Grid row 3 is row 2 of the accessible table, its last one; typing there is what adds a row.
    window.ClickCell(0, 3);
    // Drops the events of opening the file and of the click, so that exactly one table change can
    // be expected below.
    seen_events.clear();
    window.Type(QStringLiteral("x"));

    const std::vector<SeenEvent> names = EventsOf(QAccessible::NameChanged);
    // Looks for one fitting event among possibly several: the cell must have had its new name
    // already when the event came, as a reader asks at that moment.
    QVERIFY(std::any_of(names.begin(), names.end(), [&](const SeenEvent& event) {
      return event.target == table->cellAt(2, 0) && event.name == QStringLiteral("x");
    }));
    const std::vector<SeenEvent> changes = EventsOf(QAccessible::TableModelChanged);
    QCOMPARE(changes.size(), std::size_t{1});
    QCOMPARE(changes[0].change, QAccessibleTableModelChangeEvent::RowsInserted);
    // Both ends of the inserted range are 3, the index of the one new row: the rows were 0 to 2
    // and are now 0 to 3.
    QCOMPARE(changes[0].first_row, 3);
    QCOMPARE(changes[0].last_row, 3);
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(table->cellAt(3, 1)->text(QAccessible::Name), QString());
    // The cells already handed out are the same objects under the same ids.
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 2; ++col) {
        // The ids were stored row by row, two to a row, so row 2, column 1 is entry 5.
        QCOMPARE(QAccessible::uniqueId(table->cellAt(row, col)), ids[std::size_t(row * 2 + col)]);
      }
    }
    QCOMPARE(table->cellAt(2, 0)->text(QAccessible::Name), QStringLiteral("x"));
  }

  void CellsGoWithTheGrid() {
    QAccessible::Id cell = 0;
    {
      TStringGrid grid;
      // Keeps the id and not the pointer: after the grid is gone the pointer must not be used,
      // while an unknown id can still be looked up and gives null.
      cell = QAccessible::uniqueId(Accessible(&grid)->tableInterface()->cellAt(1, 1));
      QVERIFY(QAccessible::accessibleInterface(cell) != nullptr);
    }
    // Cells are no widgets of their own, so the grid has to take them out of Qt's register when it
    // is destroyed.
    QCOMPARE(QAccessible::accessibleInterface(cell), nullptr);
  }

  void EditorIsNamedAfterItsCell_data() {
    QTest::addColumn<QStringList>("keys");  // from the cell clicked in row 2; then F2 opens
    QTest::addColumn<QString>("name");
    // The name gives the column's header and the row as the grid counts it, with the headers as
    // row 0: the cell clicked in row 2 is "riga 2".
    QTest::newRow("first column") << QStringList{} << "Trova, riga 2";
    QTest::newRow("second column") << QStringList{"Right", "Down"} << "Sostituisci, riga 3";
    // Opens and closes the editor on one cell before opening it on the next, so a name left over
    // from the first cell would be found.
    QTest::newRow("opened again on another cell")
        << QStringList{"F2", "Return", "Right"} << "Sostituisci, riga 2";
  }

  void EditorIsNamedAfterItsCell() {
    QFETCH(QStringList, keys);
    QFETCH(QString, name);
    LiveWindow window;
    OpenAFile(window);
    window.ClickCell(0, 2);
    PressKeys(window, keys + QStringList{"F2"});
    TInplaceEdit* editor = window.form.Ricerca->InplaceEditor();
    // The editor must have the focus as well as exist, since the focus is what makes a reader
    // speak its name.
    QVERIFY(editor != nullptr && editor->hasFocus());
    QCOMPARE(Accessible(editor)->text(QAccessible::Name), name);
  }

  void StatusBarAnnouncesEachNewText() {
    LiveWindow window;
    TStatusBar* bar = window.form.StatusBar1;
    const QString path = window.WriteFile(QStringLiteral("a.txt"), "uno due\r\n");
    // Uses the name stored with each event. Asking the bar now would give its present text for
    // every earlier announcement.
    auto announced = [&] {
      QStringList texts;
      for (const SeenEvent& event : EventsOf(QAccessible::NameChanged)) {
        if (event.target == Accessible(bar)) texts << event.name;
      }
      return texts;
    };
    window.Open(path);
    QCOMPARE(Accessible(bar)->text(QAccessible::Name), path);
    QCOMPARE(announced(), QStringList{path});
    // The list must still hold one entry: an event for an unchanged text would make the reader
    // repeat the path.
    window.Open(path);  // the same text again: nothing new to read
    QCOMPARE(announced(), QStringList{path});
    window.Click(window.form.BtnCancella);
    // Clearing the document empties the bar, and that counts as a new text, so a third, empty name
    // is not expected to be left out: the list is the path followed by "".
    QCOMPARE(announced(), (QStringList{path, QString()}));
  }
  // The grid's popup menu reads as a menu of its items, each by its text without the "&",
  // with its access key, disabled where the user cannot choose it.
  void GridMenuReadsItsItems_data() {
    QTest::addColumn<bool>("file_open");
    // Both rows expect the second item to be disabled; only the first item depends on an open
    // file.
    QTest::newRow("no file: nothing to choose") << false;
    QTest::newRow("file open: the grid's table can be opened") << true;
  }
  void GridMenuReadsItsItems() {
    QFETCH(bool, file_open);
    LiveWindow window;
    if (file_open) OpenAFile(window);
    window.ClickCell(1, 1);
    // Shift+F10 asks for the context menu from the keyboard, the way open to someone who works
    // without a mouse.
    window.Press(Qt::Key_F10, Qt::ShiftModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);

    QAccessibleInterface* iface = Accessible(menu);
    QCOMPARE(iface->role(), QAccessible::PopupMenu);
    QCOMPARE(iface->childCount(), 2);
    QStringList names;
    QList<bool> disabled;
    for (int i = 0; i < iface->childCount(); ++i) {
      QAccessibleInterface* item = iface->child(i);
      QCOMPARE(item->role(), QAccessible::MenuItem);
      names << item->text(QAccessible::Name);
      disabled << item->state().disabled;
    }
    QCOMPARE(names, (QStringList{"Apri tabella...", "Salva tabella..."}));
    // The lists are in the order of the items: with a file open they read {false, true}, without
    // one {true, true}.
    QCOMPARE(disabled, (QList<bool>{!file_open, true}));
    // Closes the popup so that it does not stay open when the window goes.
    QTest::keyClick(menu, Qt::Key_Escape);
  }

  // What a screen reader reads of the memo after each caret move, asking as Orca does: the
  // caret's line, word and character; the caret event comes from the memo itself.
  void MemoReadsAtTheCaret_data() {
    QTest::addColumn<QStringList>("keys");  // from the start of the text
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("character");
    QTest::newRow("the start") << QStringList{} << "uno due\r\n"
                               << "uno"
                               << "u";
    QTest::newRow("a line with letters beyond ASCII")
        << QStringList{"Down"} << "perch\u00e9 cos\u00ec \U0001F600 ok\r\n"
        << "perch\u00e9"
        << "p";
    QTest::newRow("the next word")
        << QStringList{"Down", "Ctrl+Right"} << "perch\u00e9 cos\u00ec \U0001F600 ok\r\n"
        << "cos\u00ec"
        << "c";
    // End stands after "ok"; the four steps pass "k", "o", the space and the emoji. The emoji
    // takes two UTF-16 units, so a caret moving by units would stop in its middle. As it is no
    // word itself, the word read there is the one before it.
    QTest::newRow("an emoji is one step and one character")
        << QStringList{"Down", "End", "Left", "Left", "Left", "Left"}
        << "perch\u00e9 cos\u00ec \U0001F600 ok\r\n"
        << "cos\u00ec"
        << "\U0001F600";
    // CR LF is two characters in the text but one place for the caret, so both are read together.
    QTest::newRow("a line end reads as CR LF") << QStringList{"End"} << "uno due\r\n"
                                               << "due"
                                               << "\r\n";
    // The text ends in a line break, so the caret stands on a further line that has no line, word
    // or character to read.
    QTest::newRow("the empty line after the last line end") << QStringList{"Ctrl+End"} << ""
                                                            << ""
                                                            << "";
  }
  void MemoReadsAtTheCaret() {
    QFETCH(QStringList, keys);
    QFETCH(QString, line);
    QFETCH(QString, word);
    QFETCH(QString, character);
    // The file is UTF-8 whatever the locale the test runs in.
    SetProcessCharacterSet(CharacterSet::Utf8());
    // A scope guard: the deleter restores the character set on every way out, including a failed
    // check. The pointer is never used; it only has to be non-null, or the deleter would not run.
    // Declared before the window, it acts after the window is gone.
    const std::unique_ptr<void, void (*)(void*)> renew(this,
                                                       [](void*) { RenewProcessCharacterSet(); });
    LiveWindow window;
    const QByteArray text = "uno due\r\nperch\xc3\xa9 cos\xc3\xac \xf0\x9f\x98\x80 ok\r\n";
    window.Open(window.WriteFile(QStringLiteral("a.txt"), text));
    QApplication::setActiveWindow(&window.form);
    QVERIFY(QTest::qWaitForWindowActive(&window.form));
    window.form.Memo->setFocus();
    window.Press(Qt::Key_Home, Qt::ControlModifier);
    QCoreApplication::processEvents();
    // Setting the focus and going to the start may move the caret too. Those events are delivered
    // and dropped first, so that what remains comes from the keys under test.
    seen_events.clear();
    PressKeys(window, keys);
    QCoreApplication::processEvents();

    QAccessibleInterface* memo = Accessible(window.form.Memo);
    const std::vector<SeenEvent> moves = EventsOf(QAccessible::TextCaretMoved);
    // No keys must mean no caret event, and any keys at least one; the events between the first
    // and the last are not checked.
    QCOMPARE(moves.empty(), keys.isEmpty());
    if (!moves.empty()) QCOMPARE(moves.back().target, memo);
    QAccessibleTextInterface* reader = memo->textInterface();
    const int caret = reader->cursorPosition();
    int start = -1;
    int end = -1;
    // The call also reports where the piece starts and ends; only the text itself is compared
    // here.
    QCOMPARE(reader->textAtOffset(caret, QAccessible::LineBoundary, &start, &end), line);
    QCOMPARE(reader->textAtOffset(caret, QAccessible::WordBoundary, &start, &end), word);
    QCOMPARE(reader->textAtOffset(caret, QAccessible::CharBoundary, &start, &end), character);
    // A short text reads whole.
    QCOMPARE(reader->text(0, reader->characterCount()), QString::fromUtf8(text));
  }

  // Each typed character must come as an insertion of its own, including the one beyond ASCII, so
  // that a reader can echo it key by key. The text goes in at the start of the memo, before what
  // the file held.
  void TypingInTheMemoIsEchoed() {
    LiveWindow window;
    OpenAFile(window);
    seen_events.clear();
    window.TypeIntoMemo(QStringLiteral("s\u00ec"));
    QStringList echoed;
    for (const SeenEvent& event : EventsOf(QAccessible::TextInserted)) {
      QCOMPARE(event.target, Accessible(window.form.Memo));
      echoed << event.text;
    }
    QCOMPARE(echoed, (QStringList{"s", "\u00ec"}));
    QCOMPARE(window.MemoText(), std::string("s\xc3\xacuno due\r\n"));
  }

  // The bar of long work is out of the window's accessible tree while hidden, and reads by its
  // name, with the step as its description, while shown.
  void ProgressReadsOnlyWhileShown() {
    LiveWindow window;
    ProgressIndicator& progress = *window.form.Progress;
    // The interface is fetched once and used through hiding and showing: its state has to follow
    // the widget.
    QAccessibleInterface* iface = Accessible(&progress);
    QAccessibleInterface* form = Accessible(&window.form);
    QVERIFY(iface->state().invisible);
    // An index of -1 means that the window does not count the bar among its children, so a reader
    // walking the tree does not meet it.
    QCOMPARE(form->indexOfChild(iface), -1);

    progress.ShowStep(QStringLiteral("Apertura del file…"), 0, 0);
    progress.show();

    QVERIFY(!iface->state().invisible);
    QVERIFY(form->indexOfChild(iface) >= 0);
    // The index found must lead back to the bar, so that counting children and fetching them leave
    // out the same hidden ones.
    QCOMPARE(form->child(form->indexOfChild(iface)), iface);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Avanzamento"));
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Apertura del file…"));
    progress.hide();
    QVERIFY(iface->state().invisible);
    // Hiding the bar must undo everything showing it did, as the same bar can be shown again.
    QCOMPARE(form->indexOfChild(iface), -1);
  }
};

}  // namespace mutatesto

int main(int argc, char* argv[]) {
  // The application object comes first, because widgets cannot be made without one, and goes last.
  // The result of qExec is the exit code: zero when no test failed.
  mutatesto::TApplication application(argc, argv);
  mutatesto::AccessibilityTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "AccessibilityTest.moc"
