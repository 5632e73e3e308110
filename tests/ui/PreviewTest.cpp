// SPDX-License-Identifier: GPL-3.0-or-later
// What the window tells of "&Ok" before it is pressed: each row's count, "&Ok"'s total, and
// a preview that never holds a key.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "LiveWindow.h"
#include "PassPreviewer.h"
#include "PreviewTexts.h"
#include "TBitBtn.h"
#include "TCheckBox.h"
#include "TMemo.h"
#include "TStringGrid.h"

namespace mutatesto::test {
namespace {

constexpr int kResultWait = 30000;  // a bound for a hung preview, not a speed goal

// What a screen reader hears as the description of pair row `row`'s find cell.
QString FindCellDescription(TStringGrid& grid, int row) {
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&grid);
  QAccessibleInterface* cell = table->tableInterface()->cellAt(row - 1, 0);
  return cell ? cell->text(QAccessible::Description) : QStringLiteral("<no cell>");
}

// The tooltip shown when the pointer rests on a cell.
QString CellToolTip(TStringGrid& grid, int col, int row) {
  QToolTip::hideText();
  const QPoint at = grid.Geometry().CellRect({col, row}).center();
  QHelpEvent event(QEvent::ToolTip, at, grid.viewport()->mapToGlobal(at));
  QApplication::sendEvent(grid.viewport(), &event);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

QString OkDescription(TForm1& form) {
  return QAccessible::queryAccessibleInterface(form.BtnOk)->text(QAccessible::Description);
}

}  // namespace

class PreviewTest final : public QObject {
  Q_OBJECT

 private slots:
  void TextsOfCounts_data();
  void TextsOfCounts();
  void RowsTellWhatOkWouldReplace();
  void AHeldPreviewHoldsNoKeyAndItsStaleResultIsDropped();
};

void PreviewTest::TextsOfCounts_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");
  PassPreview changed;
  changed.Changed = true;
  changed.RowCounts = {1200, 0, 4, 0};
  PassPreview one = changed;
  one.RowCounts = {0, 1};
  PassPreview undone;
  undone.RowCounts = {2, 2};
  QTest::newRow("none") << RowNoteText(0, std::nullopt) << "nessuna sostituzione";
  QTest::newRow("one") << RowNoteText(1, std::nullopt) << "1 sostituzione";
  QTest::newRow("three digits") << RowNoteText(999, std::nullopt) << "999 sostituzioni";
  QTest::newRow("thousands") << RowNoteText(1204, std::nullopt) << "1.204 sostituzioni";
  QTest::newRow("millions") << RowNoteText(12345678, 0)
                            << "12.345.678 sostituzioni, ultima sostituzione: 0";
  QTest::newRow("after a pass") << RowNoteText(3, 1000)
                                << "3 sostituzioni, ultima sostituzione: 1.000";
  QTest::newRow("ok total") << OkNoteText(changed) << "1.204 sostituzioni in 2 righe";
  QTest::newRow("ok one row") << OkNoteText(one) << "1 sostituzione in 1 riga";
  QTest::newRow("ok rows undo each other")
      << OkNoteText(undone) << "Il testo resterebbe com'è: Elemento non trovato";
}

void PreviewTest::TextsOfCounts() {
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QCOMPARE(text, expected);
}

void PreviewTest::RowsTellWhatOkWouldReplace() {
  LiveWindow window;
  TForm1& form = window.form;
  TStringGrid& grid = *form.Ricerca;
  QSignalSpy shown(&form.Previewer(), &PassPreviewer::ResultShown);
  window.Open(window.WriteFile(QStringLiteral("t.txt"), "ab ab AB\n"));
  window.TypePair(1, QStringLiteral("ab"), QStringLiteral("x"));
  window.TypePair(2, QStringLiteral("zz"), QStringLiteral("y"));
  shown.clear();
  QVERIFY(shown.wait(kResultWait));

  QCOMPARE(grid.NoteOf(1).text, QStringLiteral("2 sostituzioni"));
  QCOMPARE(grid.NoteOf(1).faint, false);
  QCOMPARE(FindCellDescription(grid, 1), QStringLiteral("2 sostituzioni"));
  QCOMPARE(CellToolTip(grid, 1, 1), QStringLiteral("2 sostituzioni"));
  QCOMPARE(grid.NoteOf(2).text, QStringLiteral("nessuna sostituzione"));
  QCOMPARE(grid.NoteOf(2).faint, true);
  QCOMPARE(FindCellDescription(grid, 2), QStringLiteral("nessuna sostituzione"));
  // The row left empty tells nothing.
  QCOMPARE(grid.NoteOf(3).text, QString());
  QCOMPARE(FindCellDescription(grid, 3), QString());
  QCOMPARE(form.BtnOk->toolTip(), QStringLiteral("2 sostituzioni in 1 riga"));
  QCOMPARE(OkDescription(form), QStringLiteral("2 sostituzioni in 1 riga"));
  QCOMPARE(window.Status(), window.Path(QStringLiteral("t.txt")));

  // The check box counts too.
  shown.clear();
  window.Click(form.IgnoraMaiuscole);
  QVERIFY(shown.wait(kResultWait));
  QCOMPARE(grid.NoteOf(1).text, QStringLiteral("3 sostituzioni"));

  // After the pass the rows also tell what it replaced.
  shown.clear();
  window.Click(form.BtnOk);
  QCOMPARE(QString::fromStdString(window.MemoText()), QStringLiteral("x x x\r\n"));
  QVERIFY(shown.wait(kResultWait));
  QCOMPARE(grid.NoteOf(1).text, QStringLiteral("nessuna sostituzione, ultima sostituzione: 3"));
  QCOMPARE(grid.NoteOf(1).faint, true);
  QCOMPARE(form.BtnOk->toolTip(),
           QStringLiteral("Il testo resterebbe com'è: Elemento non trovato"));
  QCOMPARE(window.Status(), QStringLiteral("Ho sostituito la stringa"));

  // Closing the text takes every note away.
  window.Click(form.BtnCancella);
  QCOMPARE(grid.NoteOf(1).text, QString());
  QCOMPARE(form.BtnOk->toolTip(), QString());
  QCOMPARE(OkDescription(form), QString());
}

// The preview's thread waits at the hook while the user types into the text: the key goes
// in at once, and the preview of the text before it is never shown.
void PreviewTest::AHeldPreviewHoldsNoKeyAndItsStaleResultIsDropped() {
  std::atomic<int> starts = 0;
  std::atomic<bool> release = false;
  LiveWindow window;
  // A failed check must not leave the thread waiting: the window waits for it as it goes.
  struct Releaser {
    std::atomic<bool>& release;
    ~Releaser() { release = true; }
  } releaser{release};
  TForm1& form = window.form;
  TStringGrid& grid = *form.Ricerca;
  form.Previewer().BeforeWork = [&] {
    if (starts++ > 0) return;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  QSignalSpy shown(&form.Previewer(), &PassPreviewer::ResultShown);
  window.Open(window.WriteFile(QStringLiteral("t.txt"), "a a\n"));
  window.TypePair(1, QStringLiteral("a"), QStringLiteral("b"));
  QTRY_VERIFY_WITH_TIMEOUT(starts == 1, kResultWait);

  window.TypeIntoMemo(QStringLiteral("a"));
  QCOMPARE(QString::fromStdString(window.MemoText()), QStringLiteral("aa a\r\n"));
  release = true;
  QVERIFY(shown.wait(kResultWait));
  QCOMPARE(shown.count(), 1);
  QCOMPARE(starts.load(), 2);
  QCOMPARE(grid.NoteOf(1).text, QStringLiteral("3 sostituzioni"));
}

}  // namespace mutatesto::test

QTEST_MAIN(mutatesto::test::PreviewTest)
#include "PreviewTest.moc"
