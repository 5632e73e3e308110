// SPDX-License-Identifier: GPL-3.0-or-later
// The grid's popup menu and its table files: which items it offers, a table saved and opened
// again, tables from spreadsheets and from the batch program, and the tables it refuses.
#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CharacterSet.h"
#include "LiveWindow.h"
#include "ProcessCharacterSet.h"
#include "TApplication.h"
#include "TBitBtn.h"
#include "TInplaceEdit.h"
#include "TStringGrid.h"
#include "Unit1.h"

namespace mutatesto {
namespace {

using test::LiveWindow;
using Cells = std::vector<std::string>;  // column 0 and 1 of each pair row, row by row

// Three pairs with what a table file must escape or quote: a tab, CR LF, a lone LF, a
// backslash, a comma, a quote and letters beyond ASCII (UTF-8 bytes).
const Cells kAwkwardPairs{
    "a\tb", "c\r\nd", "x\ny", "back\\slash", "citt\xC3\xA0, \"s\xC3\xAC\"", "perch\xC3\xA9"};

Cells PairCells(const TStringGrid& grid) {
  Cells cells;
  for (int row = 1; row < grid.RowCount(); ++row) {
    cells.push_back(grid.Cell(0, row));
    cells.push_back(grid.Cell(1, row));
  }
  return cells;
}

// Writes the pairs into the grid, with one empty row after them as typing leaves it.
void PutPairs(TStringGrid& grid, const Cells& cells) {
  const int pairs = static_cast<int>(cells.size() / 2);
  grid.SetRowCount(pairs + 2);
  for (int i = 0; i < pairs; ++i) {
    grid.SetCell(0, i + 1, cells[2 * i]);
    grid.SetCell(1, i + 1, cells[2 * i + 1]);
  }
}

// The cells of `pairs` followed by empty pairs up to `rows` grid rows.
Cells Padded(Cells pairs, int rows) {
  pairs.resize(static_cast<std::size_t>(2 * (rows - 1)));
  return pairs;
}

// Opens the grid's popup menu as a user does: a right click on a cell, or the Menu key or
// Shift+F10 with the grid focused on a cell. The menu shown, or nullptr.
QMenu* OpenGridMenu(LiveWindow& window, const QString& how) {
  TStringGrid& grid = *window.form.Ricerca;
  if (how == QLatin1String("right click")) {
    const QPoint at = grid.Geometry().CellRect({1, 2}).center();
    // Through the window: it is the window system's press that Qt turns into a menu event.
    QTest::mouseClick(window.form.windowHandle(), Qt::RightButton, Qt::NoModifier,
                      grid.viewport()->mapTo(&window.form, at));
  } else {
    grid.setFocus(Qt::TabFocusReason);
    if (how == QLatin1String("Menu key")) {
      window.Press(Qt::Key_Menu);
    } else {
      window.Press(Qt::Key_F10, Qt::ShiftModifier);
    }
  }
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Opens the menu from the keyboard and picks the item by its access key; its file dialog
// takes the next queued answer.
void PickFromGridMenu(LiveWindow& window, Qt::Key access_key) {
  QMenu* menu = OpenGridMenu(window, QStringLiteral("Shift+F10"));
  QVERIFY(menu != nullptr);
  QTest::keyClick(menu, access_key);
  QVERIFY(QApplication::activePopupWidget() == nullptr);
}

void OpenTableByMenu(LiveWindow& window, const QString& path) {
  window.dialogs.ThenType(path);
  PickFromGridMenu(window, Qt::Key_A);
}

void SaveTableByMenu(LiveWindow& window, const QString& path) {
  window.dialogs.ThenType(path);
  PickFromGridMenu(window, Qt::Key_S);
}

// Drops one local file onto the middle of the grid as a file manager does; whether the
// drop was taken.
bool DropOnGrid(LiveWindow& window, const QString& path) {
  QWidget* viewport = window.form.Ricerca->viewport();
  QWindow* handle = window.form.windowHandle();
  const QPoint point = viewport->mapTo(&window.form, viewport->rect().center());
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
  QDragEnterEvent enter(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &enter);
  QDragMoveEvent move(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &move);
  if (!move.isAccepted()) return false;
  QDropEvent drop(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &drop);
  return drop.isAccepted();
}

// Runs the real batch program over `file` with `table`, in `locale` when one is named;
// its exit status, and what it wrote to standard error into `err`.
int RunBatch(const QString& table, const QString& file, const QString& locale = QString(),
             QString* err = nullptr) {
  QProcess batch;
  if (!locale.isEmpty()) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), locale);
    batch.setProcessEnvironment(environment);
  }
  batch.start(QStringLiteral(MUTATESTO_BATCH_PROGRAM),
              {QStringLiteral("-q"), QStringLiteral("-t"), table, file});
  if (!batch.waitForFinished(-1)) return -1;
  if (err != nullptr) *err = QString::fromUtf8(batch.readAllStandardError());
  return batch.exitCode();
}

// Whether a test whose locale the machine lacks fails instead of being skipped: in CI,
// where scripts/bootstrap generates the locales (MUTATESTO_REQUIRE_LOCALES=1).
bool LocalesRequired() {
  const char* required = std::getenv("MUTATESTO_REQUIRE_LOCALES");
  return required != nullptr && std::string_view(required) == "1";
}

// What the batch program says of a table the window refused with `box`: the same fault,
// at the table's path and line instead of "riga".
QString BatchRefusal(const QString& box, const QString& path) {
  QString fault = box.mid(QStringLiteral("Tabella non valida: ").size());
  // The error box ends a message whose last character comes after "." with one.
  if (fault.size() > 1 && fault.endsWith(QLatin1Char('.')) &&
      fault.at(fault.size() - 2) > QLatin1Char('.')) {
    fault.chop(1);
  }
  static const QRegularExpression kLine(QStringLiteral("^riga (\\d+): "));
  const QRegularExpressionMatch line = kLine.match(fault);
  const QString where = line.hasMatch() ? path + QLatin1Char(':') + line.captured(1) : path;
  return QStringLiteral("mutatesto-batch: %1: %2\n").arg(where, fault.mid(line.capturedLength()));
}

// The window with a.txt open, so the grid can be edited.
void OpenAFile(LiveWindow& window) {
  window.Open(window.WriteFile(QStringLiteral("a.txt"), "uno due\r\n"));
}

}  // namespace

class GridTableTest final : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { RenewProcessCharacterSet(); }

  // "&Apri tabella..." follows the grid's editing, "&Salva tabella..." the grid's text,
  // however the menu is opened; from the keyboard it opens at the current cell.
  void MenuOffersWhatTheGridAllows_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("text");
    QTest::addColumn<QString>("how");
    for (const char* how : {"right click", "Menu key", "Shift+F10"}) {
      for (const char* start : {"NoFile", "FileLoaded"}) {
        for (const bool text : {false, true}) {
          QTest::newRow(qPrintable(
              QStringLiteral("%1, %2 | %3").arg(start, text ? "pairs typed" : "empty grid", how)))
              << start << text << how;
        }
      }
    }
  }
  void MenuOffersWhatTheGridAllows() {
    QFETCH(QString, start);
    QFETCH(bool, text);
    QFETCH(QString, how);
    LiveWindow window;
    QVERIFY(window.active);
    TForm1& form = window.form;
    const bool opened = start == QLatin1String("FileLoaded") || text;
    if (opened) OpenAFile(window);
    if (text) window.TypePair(2, QStringLiteral("uno"), QStringLiteral("1"));
    if (start == QLatin1String("NoFile") && text) window.Click(form.BtnCancella);
    QCOMPARE(test::WindowStateOf(form), start);

    QMenu* menu = OpenGridMenu(window, how);

    QVERIFY(menu != nullptr);
    QCOMPARE(menu, form.RicercaMenu);
    QStringList captions;
    QList<bool> enabled;
    for (const QAction* action : menu->actions()) {
      captions << action->text();
      enabled << action->isEnabled();
    }
    QCOMPARE(captions, (QStringList{"&Apri tabella...", "&Salva tabella..."}));
    QCOMPARE(enabled, (QList<bool>{start == QLatin1String("FileLoaded"), text}));
    const TStringGrid& grid = *form.Ricerca;
    const QPoint expected =
        how == QLatin1String("right click")
            ? grid.viewport()->mapToGlobal(grid.Geometry().CellRect({1, 2}).center())
            : grid.viewport()->mapToGlobal(
                  grid.Geometry().CellRect({grid.Col(), grid.Row()}).bottomLeft());
    QCOMPARE(menu->geometry().topLeft(), expected);
    QTest::keyClick(menu, Qt::Key_Escape);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    QCOMPARE(window.dialogs.Seen().size(), std::size_t(opened ? 1 : 0));
  }

  // While a cell is being edited, the menu holds the editor's own items and then the
  // table items, in the same states as the grid's menu, and they work.
  void OpenEditorMenuAlsoOffersTheTableItems_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("text");
    for (const char* how : {"right click", "Menu key", "Shift+F10"}) {
      for (const bool text : {false, true}) {
        QTest::newRow(
            qPrintable(QStringLiteral("%1 | %2").arg(text ? "pairs typed" : "empty grid", how)))
            << how << text;
      }
    }
  }
  void OpenEditorMenuAlsoOffersTheTableItems() {
    QFETCH(QString, how);
    QFETCH(bool, text);
    LiveWindow window;
    QVERIFY(window.active);
    OpenAFile(window);
    if (text) window.TypePair(1, QStringLiteral("uno"), QStringLiteral("1"));
    TStringGrid& grid = *window.form.Ricerca;
    window.ClickCell(1, 2);
    window.Press(Qt::Key_F2);
    QVERIFY(grid.EditorMode());
    TInplaceEdit* editor = grid.InplaceEditor();

    if (how == QLatin1String("right click")) {
      const QPoint at = editor->viewport()->rect().center();
      QTest::mouseClick(window.form.windowHandle(), Qt::RightButton, Qt::NoModifier,
                        editor->viewport()->mapTo(&window.form, at));
    } else if (how == QLatin1String("Menu key")) {
      window.Press(Qt::Key_Menu);
    } else {
      window.Press(Qt::Key_F10, Qt::ShiftModifier);
    }

    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QVERIFY(menu != window.form.RicercaMenu);
    const QList<QAction*> actions = menu->actions();
    QVERIFY(actions.size() > 3);
    QVERIFY(!actions.front()->isSeparator());  // the editor's own items come first
    QVERIFY(actions[actions.size() - 3]->isSeparator());
    QCOMPARE(actions[actions.size() - 2]->text(), QStringLiteral("&Apri tabella..."));
    QCOMPARE(actions.back()->text(), QStringLiteral("&Salva tabella..."));
    QVERIFY(actions[actions.size() - 2]->isEnabled());
    QCOMPARE(actions.back()->isEnabled(), text);
    QVERIFY(grid.EditorMode());

    if (!text) {
      QTest::keyClick(menu, Qt::Key_Escape);
      QVERIFY(QApplication::activePopupWidget() == nullptr);
      return;
    }
    const QString path = window.Path(QStringLiteral("tabella.tsv"));
    window.dialogs.ThenType(path);
    QTest::keyClick(menu, Qt::Key_S);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    QCOMPARE(window.BoxTexts(), QStringList());
    QCOMPARE(LiveWindow::ReadFile(path), QByteArray("uno\t1\n"));
  }

  // The pairs written through "&Salva tabella..." in the syntax of the name come back whole
  // through "&Apri tabella..." over other pairs typed meanwhile.
  void SavedTableOpensAsItWasSaved_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    const QByteArray tabs(
        "a\\tb\tc\\r\\nd\n"
        "x\\ny\tback\\\\slash\n"
        "citt\xC3\xA0, \"s\xC3\xAC\"\tperch\xC3\xA9\n");
    const QByteArray csv(
        "\"a\tb\",\"c\r\nd\"\r\n"
        "\"x\ny\",\"back\\slash\"\r\n"
        "\"citt\xC3\xA0, \"\"s\xC3\xAC\"\"\",\"perch\xC3\xA9\"\r\n");
    QTest::newRow("tab syntax for .tsv") << "tabella.tsv" << tabs;
    QTest::newRow("tab syntax for .txt") << "tabella.txt" << tabs;
    QTest::newRow("CSV for .csv") << "tabella.csv" << csv;
    QTest::newRow("CSV for .CSV") << "TABELLA.CSV" << csv;
  }
  void SavedTableOpensAsItWasSaved() {
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    LiveWindow saving;
    OpenAFile(saving);
    PutPairs(*saving.form.Ricerca, kAwkwardPairs);
    const QString path = saving.Path(name);

    SaveTableByMenu(saving, path);

    QCOMPARE(saving.BoxTexts(), QStringList());
    QCOMPARE(LiveWindow::ReadFile(path), file);
    const test::SeenFileDialog& dialog = saving.dialogs.Seen().back();
    QCOMPARE(dialog.accept_mode, QFileDialog::AcceptSave);
    QCOMPARE(dialog.filters, (QStringList{"Tabelle (*.tsv *.csv *.txt)", "Tutti i files (*.*)"}));

    LiveWindow& opening = saving;
    opening.TypePair(1, QStringLiteral("da"), QStringLiteral("sostituire"));
    PutPairs(*opening.form.Ricerca, {"da", "sostituire", "", "", "", "", "altra", "coppia"});
    OpenTableByMenu(opening, path);

    QCOMPARE(opening.BoxTexts(), QStringList());
    QCOMPARE(opening.dialogs.Seen().back().accept_mode, QFileDialog::AcceptOpen);
    const TStringGrid& grid = *opening.form.Ricerca;
    QCOMPARE(grid.RowCount(), 6);
    QCOMPARE(PairCells(grid), Padded(kAwkwardPairs, 6));
    QCOMPARE(grid.Col(), 0);
    QCOMPARE(grid.Row(), 1);
    QCOMPARE(test::WindowStateOf(opening.form), QStringLiteral("FileLoaded"));
  }

  // A table fills pair rows 1..n and empties the rows after them, which stay; the grid ends
  // in an empty row; an editor open in the grid is closed first, and its text gives way.
  void OpenedTableFillsThePairRows_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Cells>("before");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<Cells>("after");
    QTest::addColumn<int>("rows");
    const Cells four{"1", "uno", "2", "due", "3", "tre", "4", "quattro"};
    QTest::newRow("spreadsheet CSV with a byte-order mark, semicolons and quotes")
        << "foglio.csv" << QByteArray("\xEF\xBB\xBF\"a;b\";\"di \"\"lui\"\"\"\r\nx;\"y\r\nz\"\r\n")
        << four << false << false << Cells{"a;b", "di \"lui\"", "x", "y\r\nz"} << 6;
    QTest::newRow("dropped onto the grid")
        << "foglio.csv" << QByteArray("x;y\r\n") << four << false << true << Cells{"x", "y"} << 6;
    QTest::newRow("semicolon CSV with a comma in a text, where another row holds none")
        << "foglio.csv" << QByteArray("Sig.ra, Sig.;Gentili\r\nSig.;Signore\r\n") << four << false
        << false << Cells{"Sig.ra, Sig.", "Gentili", "Sig.", "Signore"} << 6;
    QTest::newRow("more rows than the grid has")
        << "lunga.tsv" << QByteArray("1\t\n2\t\n3\t\n4\t\n5\t\n") << Cells{} << false << false
        << Cells{"1", "", "2", "", "3", "", "4", "", "5", ""} << 7;
    QTest::newRow("a lone LF and a lone CR stay as they are")
        << "a capo.tsv" << QByteArray("a\\nb\tc\\rd\n") << Cells{} << false << false
        << Cells{"a\nb", "c\rd"} << 4;
    QTest::newRow("an empty table empties every pair")
        << "vuota.tsv" << QByteArray() << four << false << false << Cells{} << 6;
    QTest::newRow("dropped while a cell is being edited")
        << "t.tsv" << QByteArray("nuovo\tnew\n") << Cells{} << true << true << Cells{"nuovo", "new"}
        << 4;
  }
  void OpenedTableFillsThePairRows() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(Cells, before);
    QFETCH(bool, editing);
    QFETCH(bool, dropped);
    QFETCH(Cells, after);
    QFETCH(int, rows);
    LiveWindow window;
    OpenAFile(window);
    TStringGrid& grid = *window.form.Ricerca;
    PutPairs(grid, before);
    if (editing) {
      window.ClickCell(0, 1);
      if (!grid.EditorMode()) window.ClickCell(0, 1);
      window.Type(QStringLiteral("sta"));
      QVERIFY(grid.EditorMode());
      QVERIFY(!grid.InplaceEditor()->geometry().contains(grid.viewport()->rect().center()));
    }
    const QString path = window.WriteFile(name, content);

    if (dropped) {
      QVERIFY(DropOnGrid(window, path));
    } else {
      OpenTableByMenu(window, path);
    }

    QCOMPARE(window.BoxTexts(), QStringList());
    QVERIFY(!grid.EditorMode());
    QCOMPARE(grid.RowCount(), rows);
    QCOMPARE(PairCells(grid), Padded(after, rows));
    QCOMPARE(grid.Col(), 0);
    QCOMPARE(grid.Row(), 1);
    QCOMPARE(window.MemoText(), std::string("uno due\r\n"));
    QCOMPARE(window.Status(), window.Path(QStringLiteral("a.txt")));
  }

  // A table that cannot go into the grid changes nothing there and says why and where; the
  // batch program refuses it with the same words in the same locale, exit status 2, and
  // leaves its file as it was.
  void RefusedTableLeavesTheGridAsItWas_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<QString>("box");
    const QString utf8 = QStringLiteral("C.UTF-8");
    QTest::newRow("line 3 without a tab")
        << "t.tsv" << QByteArray("a\tb\nc\td\nef\n") << utf8 << false
        << "Tabella non valida: riga 3: no tab between the find text and the replacement.";
    QTest::newRow("a CSV quote never closed, dropped")
        << "t.csv" << QByteArray("a,b\r\n\"c,d\r\n") << utf8 << true
        << "Tabella non valida: riga 2: a quote opens a text that is never closed (a quote "
           "inside a quoted text is written \"\")";
    QTest::newRow("a missing file") << "manca.tsv" << QByteArray() << utf8 << false
                                    << "Tabella non valida: No such file or directory.";
    QTest::newRow("a zero byte in a find text")
        << "t.tsv" << QByteArray("a\0b\tc\n", 6) << utf8 << false
        << "Tabella non valida: riga 1: a zero byte (a table holds only text)";
    QTest::newRow("a zero byte in the second replacement, dropped")
        << "t.csv" << QByteArray("a,b\r\nc,\"d\0\"\r\n", 13) << utf8 << true
        << "Tabella non valida: riga 2: a zero byte (a table holds only text)";
    QTest::newRow("a zero byte in the C locale")
        << "t.tsv" << QByteArray("a\tb\nc\t\0\n", 9) << "C" << false
        << "Tabella non valida: riga 2: a zero byte (a table holds only text)";
    QTest::newRow("Latin-1 bytes under UTF-8")
        << "t.tsv" << QByteArray("uno\t1\ncaff\xE8\tcoffee\n") << utf8 << false
        << "Tabella non valida: riga 2: not valid UTF-8 (byte 0xE8): save it as UTF-8.";
    QTest::newRow("a UTF-8 surrogate under UTF-8")
        << "t.tsv" << QByteArray("x\t\xED\xA0\x80\n") << utf8 << false
        << "Tabella non valida: riga 1: not valid UTF-8 (byte 0xED): save it as UTF-8.";
    QTest::newRow("a GBK lead byte alone before the tab")
        << "t.tsv" << QByteArray("\xB0\xA1\t1\nx\x81\ty\n") << "zh_CN.gbk" << false
        << "Tabella non valida: riga 2: not valid in the locale's character set (lead byte "
           "0x81 without its second byte)";
    QTest::newRow("UTF-16 with a byte-order mark, as spreadsheets save Unicode text")
        << "t.txt" << QByteArray("\xFF\xFEu\0n\0o\0\t\0\x31\0\r\0\n\0", 16) << utf8 << false
        << "Tabella non valida: riga 1: looks like UTF-16: save it as UTF-8.";
    QTest::newRow("UTF-16 without a byte-order mark, dropped")
        << "t.tsv" << QByteArray("u\0n\0o\0\t\0\x31\0\n\0", 12) << utf8 << true
        << "Tabella non valida: riga 1: looks like UTF-16: save it as UTF-8.";
    QTest::newRow("UTF-16 in the C locale")
        << "t.tsv" << QByteArray("\xFF\xFEu\0n\0o\0\t\0\x31\0\n\0", 14) << "C" << false
        << "Tabella non valida: riga 1: looks like UTF-16: save it in the locale's character "
           "set.";
    QTest::newRow("UTF-32 with a byte-order mark")
        << "t.tsv" << QByteArray("\xFF\xFE\0\0u\0\0\0\t\0\0\0\x31\0\0\0\n\0\0\0", 20) << utf8
        << false << "Tabella non valida: riga 1: looks like UTF-32: save it as UTF-8.";
    QTest::newRow("one CSV row that reads both with a comma and with a semicolon")
        << "t.csv" << QByteArray("Sig.ra, Sig.;Gentili\r\n") << utf8 << false
        << "Tabella non valida: riga 1: 2 fields with a comma and 2 with a semicolon: put a "
           "text that holds a comma or a semicolon in double quotes, or use the tab format.";
  }
  void RefusedTableLeavesTheGridAsItWas() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, locale);
    QFETCH(bool, dropped);
    QFETCH(QString, box);
    const std::optional<CharacterSet> charset = CharacterSet::FromLocale(qPrintable(locale));
    if (!charset && LocalesRequired()) QFAIL("the locale of this row is missing");
    if (!charset) QSKIP("the machine lacks the locale of this row");
    LiveWindow window;
    OpenAFile(window);
    SetProcessCharacterSet(*charset);
    window.TypePair(1, QStringLiteral("uno"), QStringLiteral("1"));
    window.ClickCell(1, 2);
    const test::GridAndTick grid = test::GridAndTickOf(window.form);
    const QString path = content.isEmpty() ? window.Path(name) : window.WriteFile(name, content);

    if (dropped) {
      QVERIFY(DropOnGrid(window, path));
    } else {
      OpenTableByMenu(window, path);
    }

    QCOMPARE(window.BoxTexts(), QStringList{box});
    QVERIFY(test::GridAndTickOf(window.form) == grid);
    QCOMPARE(window.form.Ricerca->Col(), 1);
    QCOMPARE(window.form.Ricerca->Row(), 2);

    const QString file = window.WriteFile(QStringLiteral("testo.txt"), "uno a b c x\n");
    QString err;
    QCOMPARE(RunBatch(path, file, locale, &err), 2);
    QCOMPARE(err, BatchRefusal(box, path));
    QCOMPARE(LiveWindow::ReadFile(file), QByteArray("uno a b c x\n"));
  }

  // Under a single-byte set every byte is a character of its own, so the same table goes in.
  // The batch program run in the C locale, as scripts run it, takes the table too.
  void Latin1BytesGoInUnderASingleByteSet() {
    LiveWindow window;
    OpenAFile(window);
    SetProcessCharacterSet(CharacterSet::SingleByte({}));
    const QString path = window.WriteFile(QStringLiteral("t.tsv"), "caff\xE8\tcoffee\n");

    OpenTableByMenu(window, path);

    QCOMPARE(window.BoxTexts(), QStringList());
    QCOMPARE(window.form.Ricerca->Cell(0, 1), std::string("caff\xE8"));
    const QString file = window.WriteFile(QStringLiteral("testo.txt"), "un caff\xE8\n");
    QCOMPARE(RunBatch(path, file, QStringLiteral("C")), 0);
    QCOMPARE(LiveWindow::ReadFile(file), QByteArray("un coffee\n"));
  }

  // A text may open with U+FEFF: the cell holds it, shows it to its editor and keeps it
  // through an edit, as the batch program keeps it.
  void TextOpeningWithAByteOrderMarkStaysWhole() {
    LiveWindow window;
    OpenAFile(window);
    SetProcessCharacterSet(CharacterSet::Utf8());
    // A byte-order mark that opens a file is dropped: the first text's own comes after it.
    const QString path = window.WriteFile(QStringLiteral("t.tsv"),
                                          "\xEF\xBB\xBF\xEF\xBB\xBF"
                                          "a\tb\n\xEF\xBB\xBF\tc\n");

    OpenTableByMenu(window, path);

    QCOMPARE(window.BoxTexts(), QStringList());
    TStringGrid& grid = *window.form.Ricerca;
    QCOMPARE(PairCells(grid), Padded({"\xEF\xBB\xBF"
                                      "a",
                                      "b", "\xEF\xBB\xBF", "c"},
                                     4));
    window.Press(Qt::Key_F2);
    QVERIFY(grid.EditorMode());
    window.Type(QStringLiteral("!"));
    window.Press(Qt::Key_Return);
    QVERIFY(!grid.EditorMode());
    QCOMPARE(grid.Cell(0, 1), std::string("\xEF\xBB\xBF"
                                          "a!"));
  }

  // A table that cannot be written says so in the window's words for any failed save.
  void FailedTableSaveSaysWhy_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("box");
    QTest::newRow("a missing folder") << "manca/t.tsv"
                                      << "Cannot create file {dir}/manca/t.tsv.";
    QTest::newRow("a full disk") << "pieno.tsv"
                                 << "Stream write error.";
  }
  void FailedTableSaveSaysWhy() {
    QFETCH(QString, name);
    QFETCH(QString, box);
    LiveWindow window;
    OpenAFile(window);
    QFile::link(QStringLiteral("/dev/full"), window.Path(QStringLiteral("pieno.tsv")));
    window.TypePair(1, QStringLiteral("uno"), QStringLiteral("1"));
    const test::GridAndTick grid = test::GridAndTickOf(window.form);

    SaveTableByMenu(window, window.Path(name));

    QCOMPARE(window.BoxTexts(),
             QStringList{box.replace(QLatin1String("{dir}"), window.folder.path())});
    QVERIFY(test::GridAndTickOf(window.form) == grid);
  }

  // The window's table runs in the batch program, and a table written for the batch runs
  // in the window, with the same result.
  void TablesPassBetweenTheTwoPrograms_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("tab syntax") << "tabella.tsv";
    QTest::newRow("CSV") << "tabella.csv";
  }
  void TablesPassBetweenTheTwoPrograms() {
    QFETCH(QString, name);
    const QByteArray text("uno a\tb citt\xC3\xA0 \\\r\n");
    const QByteArray replaced("1 x\\y C /\r\n");
    LiveWindow window;
    OpenAFile(window);
    PutPairs(*window.form.Ricerca,
             {"uno", "1", "a\tb", "T", "\\", "/", "citt\xC3\xA0", "C", "T", "x\\y"});
    const QString table = window.Path(name);
    SaveTableByMenu(window, table);
    const QString file = window.WriteFile(QStringLiteral("testo.txt"), text);

    QCOMPARE(RunBatch(table, file), 0);
    QCOMPARE(LiveWindow::ReadFile(file), replaced);

    const QString for_batch = window.WriteFile(
        QStringLiteral("scritta.tsv"), "uno\t1\na\\tb\tT\n\\\\\t/\ncitt\xC3\xA0\tC\nT\tx\\\\y\n");
    const QString again = window.WriteFile(QStringLiteral("ancora.txt"), text);
    QCOMPARE(RunBatch(for_batch, again), 0);
    // The window's own pairs give way to the batch's table.
    PutPairs(*window.form.Ricerca, {"x", "y", "", "", "", "", "", "", "", "", "w", "z"});
    window.Open(window.WriteFile(QStringLiteral("finestra.txt"), text));
    QVERIFY(DropOnGrid(window, for_batch));
    window.Click(window.form.BtnOk);

    QCOMPARE(window.BoxTexts(), QStringList());
    QCOMPARE(QByteArray::fromStdString(window.MemoText()), replaced);
    QCOMPARE(LiveWindow::ReadFile(again), replaced);
  }
};

}  // namespace mutatesto

int main(int argc, char* argv[]) {
  mutatesto::TApplication application(argc, argv);
  mutatesto::GridTableTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "GridTableTest.moc"
