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
#include <algorithm>
#include <atomic>
#include <chrono>
#include <initializer_list>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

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

// Whether the mark's indicator is on at byte `position` of the memo: 1 or 0 when both of
// Scintilla's questions about it agree, -1 when they do not.
int MarkedAt(TMemo& memo, long position) {
  const auto indicator = static_cast<unsigned long>(MemoMarks::kIndicator);
  const bool value =
      memo.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, indicator, position) != 0;
  const long all = memo.SendScintilla(QsciScintillaBase::SCI_INDICATORALLONFOR,
                                      static_cast<unsigned long>(position));
  const bool flag = (all & (1L << MemoMarks::kIndicator)) != 0;
  return value != flag ? -1 : static_cast<int>(value);
}

// The memo's selection as (anchor, caret).
std::pair<long, long> Selection(TMemo& memo) {
  return {memo.SendScintilla(QsciScintillaBase::SCI_GETANCHOR),
          memo.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)};
}

// The run of text attributes a screen reader gets at `offset` of the memo, and whether it
// has the marks' background.
struct AttributeRun {
  int start;
  int end;
  bool marked;
  friend bool operator==(const AttributeRun&, const AttributeRun&) = default;
};

AttributeRun AttributesAt(TMemo& memo, int offset) {
  QAccessibleInterface* memo_interface = QAccessible::queryAccessibleInterface(&memo);
  int start = -2;
  int end = -2;
  const QString attributes = memo_interface->textInterface()->attributes(offset, &start, &end);
  return {start, end, attributes.contains(QStringLiteral("background-color:rgb(255,152,0);"))};
}

char* toString(const AttributeRun& run) {
  return QTest::toString(QStringLiteral("[%1, %2)%3")
                             .arg(run.start)
                             .arg(run.end)
                             .arg(run.marked ? QStringLiteral(" marked") : QString()));
}

QString OkDescription(TForm1& form) {
  return QAccessible::queryAccessibleInterface(form.BtnOk)->text(QAccessible::Description);
}

// The live window with the results of its preview watched in `shown`.
class PreviewWindow final : public LiveWindow {
 public:
  PreviewWindow() : shown(&form.Previewer(), &PassPreviewer::ResultShown) {}

  // Writes "t.txt" with the bytes and opens it.
  void OpenText(const QByteArray& bytes) { Open(WriteFile(QStringLiteral("t.txt"), bytes)); }

  // Types the pairs, find and replace, into rows 1, 2, and so on.
  void TypePairs(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    int row = 1;
    for (const auto& [find, replace] : pairs) {
      TypePair(row++, QString::fromUtf8(find), QString::fromUtf8(replace));
    }
  }

  // Opens "t.txt" with the bytes and types the pairs as TypePairs does, then waits for the next
  // preview shown: false if none comes in time. `shown` counts from the start of the wait.
  [[nodiscard]] bool OpenAndPreview(
      const QByteArray& bytes, std::initializer_list<std::pair<const char*, const char*>> pairs) {
    OpenText(bytes);
    TypePairs(pairs);
    shown.clear();
    return shown.wait(kResultWait);
  }

  QSignalSpy shown;
};

}  // namespace

class PreviewTest final : public QObject {
  Q_OBJECT

 private slots:
  void TextsOfCounts_data();
  void TextsOfCounts();
  void RowsTellWhatOkWouldReplace();
  void AHeldPreviewHoldsNoKeyAndItsStaleResultIsDropped();
  void F3AndShiftF3SelectTheMarksAndAKeyTakesThemAway();
  void OnlyTheMarksInViewArePainted();
  void ThePreviewReadsTheTextWhereTheTypingIsWithoutMovingIt();
  void AKeyTypedWhileTheTextIsCopiedStartsTheCopyAgain();
  void ACellChangedTakesAwayTheCountsItChangesUntilTheNextPreview();
  void ALineShownCutIsPreviewedAsTheTextItIs();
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
  PassPreview unmarked = changed;
  unmarked.RangesComplete = false;
  QTest::newRow("ok too many to mark")
      << OkNoteText(unmarked) << "1.204 sostituzioni in 2 righe (troppe per segnarle nel testo)";
  QTest::newRow("ok rows undo each other")
      << OkNoteText(undone) << "Il testo resterebbe com'è: Elemento non trovato";
}

void PreviewTest::TextsOfCounts() {
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QCOMPARE(text, expected);
}

void PreviewTest::RowsTellWhatOkWouldReplace() {
  PreviewWindow window;
  TForm1& form = window.form;
  TStringGrid& grid = *form.Ricerca;
  QVERIFY(window.OpenAndPreview("ab ab AB\n", {{"ab", "x"}, {"zz", "y"}}));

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
  window.shown.clear();
  window.Click(form.IgnoraMaiuscole);
  QVERIFY(window.shown.wait(kResultWait));
  QCOMPARE(grid.NoteOf(1).text, QStringLiteral("3 sostituzioni"));

  // After the pass the rows also tell what it replaced.
  window.shown.clear();
  window.Click(form.BtnOk);
  QCOMPARE(QString::fromStdString(window.MemoText()), QStringLiteral("x x x\r\n"));
  QVERIFY(window.shown.wait(kResultWait));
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
  PreviewWindow window;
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
  window.OpenText("a a\n");
  window.TypePairs({{"a", "b"}});
  QTRY_VERIFY_WITH_TIMEOUT(starts == 1, kResultWait);

  window.TypeIntoMemo(QStringLiteral("a"));
  QCOMPARE(QString::fromStdString(window.MemoText()), QStringLiteral("aa a\r\n"));
  release = true;
  QVERIFY(window.shown.wait(kResultWait));
  QCOMPARE(window.shown.count(), 1);
  QCOMPARE(starts.load(), 2);
  QCOMPARE(grid.NoteOf(1).text, QStringLiteral("3 sostituzioni"));
}

// Text put in in the middle leaves the editor's gap there: the preview reads the text on both
// sides of it, whole, and leaves the gap where it is (moving it would move every byte after
// it, and back again at the next change there).
void PreviewTest::ThePreviewReadsTheTextWhereTheTypingIsWithoutMovingIt() {
  PreviewWindow window;
  TForm1& form = window.form;
  TMemo& memo = *form.Memo;
  QVERIFY(window.OpenAndPreview("ab ab ab\n", {{"ab", "z"}}));
  // Put in as the editor puts in what it is given, which leaves its gap behind it.
  window.shown.clear();
  memo.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 5UL, "ab");
  const long gap = memo.SendScintilla(QsciScintillaBase::SCI_GETGAPPOSITION);
  QCOMPARE(gap, 7L);
  QVERIFY(window.shown.wait(kResultWait));
  QCOMPARE(memo.SendScintilla(QsciScintillaBase::SCI_GETGAPPOSITION), gap);
  // (Asked for whole, the text moves the gap to its end.)
  QCOMPARE(QString::fromStdString(window.MemoText()), QStringLiteral("ab abab ab\r\n"));
  QCOMPARE(form.Ricerca->NoteOf(1).text, QStringLiteral("4 sostituzioni"));
  // The marks [0, 2), [3, 7) (two occurrences side by side) and [8, 10).
  const std::vector<std::pair<long, bool>> marked = {
      {0, true}, {2, false}, {3, true}, {6, true}, {7, false}, {8, true}, {9, true}, {10, false}};
  for (const auto& [position, on] : marked) QCOMPARE(MarkedAt(memo, position), on ? 1 : 0);
}

// A large text is copied for the preview a slice at a time, keys going in between: a key
// typed after the first slice changes the text, and the preview shown is that of the text
// with the key, never one of the slices before it and the rest after.
void PreviewTest::AKeyTypedWhileTheTextIsCopiedStartsTheCopyAgain() {
  PreviewWindow window;
  TForm1& form = window.form;
  PassPreviewer& previewer = form.Previewer();
  std::string text;
  while (text.size() < (std::size_t{9} << 20)) text += "ab ab ab ab\n";
  window.OpenText(QByteArray::fromStdString(text));
  // No preview while the pair is typed.
  previewer.SetDelay(3600 * 1000);
  window.TypePairs({{"ab", "x"}});
  // The memo's length after each slice but the last of a copy.
  std::vector<long> slices;
  previewer.AfterSlice = [&] {
    slices.push_back(form.Memo->SendScintilla(TMemo::SCI_GETLENGTH));
    if (slices.size() > 1) return;
    // The next preview once the keys are in.
    previewer.SetDelay(300);
    window.TypeIntoMemo(QStringLiteral("ab"));
  };
  previewer.SetDelay(0);
  previewer.Restart();
  QVERIFY(window.shown.wait(kResultWait));
  // The copy of the text before the keys was dropped part of the way, and the text after them
  // copied whole, in three slices of 4 MiB or less.
  const long before = slices.front();
  const auto copied_after = std::count(slices.begin(), slices.end(), before + 2);
  QCOMPARE(copied_after, 2);
  QVERIFY(slices.size() - 2 <= 2);
  QCOMPARE(window.shown.count(), 1);
  const std::size_t occurrences = text.size() / 3 + 1;
  QCOMPARE(form.Ricerca->NoteOf(1).text, RowNoteText(occurrences, std::nullopt));
  previewer.AfterSlice = nullptr;
}

// Each row counts on what the rows before it leave: a cell typed into takes away the notes of
// its row and the rows after it, "&Ok"'s total and the marks, and leaves those of the rows
// before it; the check box takes them all away. The next preview tells them again.
void PreviewTest::ACellChangedTakesAwayTheCountsItChangesUntilTheNextPreview() {
  PreviewWindow window;
  TForm1& form = window.form;
  TStringGrid& grid = *form.Ricerca;
  PassPreviewer& previewer = form.Previewer();
  QVERIFY(window.OpenAndPreview("ab cd ab cd AB\n", {{"ab", "x"}, {"cd", "y"}, {"y", "z"}}));
  QCOMPARE(grid.NoteOf(1).text, QStringLiteral("2 sostituzioni"));
  QCOMPARE(grid.NoteOf(3).text, QStringLiteral("2 sostituzioni"));
  QCOMPARE(MarkedAt(*form.Memo, 3), 1);
  // No preview comes while the window is looked at.
  previewer.SetDelay(3600 * 1000);

  window.TypePair(2, QStringLiteral("c"), QStringLiteral("y"));
  QCOMPARE(grid.NoteOf(1).text, QStringLiteral("2 sostituzioni"));
  QCOMPARE(FindCellDescription(grid, 1), QStringLiteral("2 sostituzioni"));
  for (const int row : {2, 3}) {
    QCOMPARE(grid.NoteOf(row).text, QString());
    QCOMPARE(FindCellDescription(grid, row), QString());
  }
  QCOMPARE(form.BtnOk->toolTip(), QString());
  QCOMPARE(OkDescription(form), QString());
  QCOMPARE(MarkedAt(*form.Memo, 3), 0);

  previewer.SetDelay(0);
  previewer.Restart();
  QVERIFY(window.shown.wait(kResultWait));
  QCOMPARE(grid.NoteOf(2).text, QStringLiteral("2 sostituzioni"));
  QCOMPARE(grid.NoteOf(3).text, QStringLiteral("2 sostituzioni"));
  QCOMPARE(form.BtnOk->toolTip(), QStringLiteral("6 sostituzioni in 3 righe"));

  previewer.SetDelay(3600 * 1000);
  window.Click(form.IgnoraMaiuscole);
  for (const int row : {1, 2, 3}) QCOMPARE(grid.NoteOf(row).text, QString());
  QCOMPARE(form.BtnOk->toolTip(), QString());
  QCOMPARE(window.Status(), window.Path(QStringLiteral("t.txt")));
}

// A line too long to be shown whole is shown cut, and the cuts are no bytes of the text: the
// preview counts the occurrences across them, and its marks stand where the pass changes.
void PreviewTest::ALineShownCutIsPreviewedAsTheTextItIs() {
  PreviewWindow window;
  TForm1& form = window.form;
  TMemo& memo = *form.Memo;
  std::string line;
  while (line.size() < 70000) line += "abc";
  window.OpenText(QByteArray::fromStdString(line + "\n"));
  QVERIFY(!memo.Cuts().empty());
  window.TypePairs({{"ca", "-"}});
  QVERIFY(window.shown.wait(kResultWait));

  const std::size_t occurrences = line.size() / 3 - 1;
  QCOMPARE(form.Ricerca->NoteOf(1).text, RowNoteText(occurrences, std::nullopt));
  // Marks in the text's own positions, the last one near the end of the line.
  QCOMPARE(memo.Marks().After(0), (std::optional<ChangedRange>{{2, 4}}));
  QCOMPARE(memo.Marks().At(12287), (std::optional<ChangedRange>{{12287, 12289}}));
  QCOMPARE(memo.Marks().Before(line.size()),
           (std::optional<ChangedRange>{{line.size() - 4, line.size() - 2}}));
}

// After a preview the memo marks each change; F3 and Shift+F3 go from one to the next, and
// nothing further at either end; a key typed into the text takes the marks away.
void PreviewTest::F3AndShiftF3SelectTheMarksAndAKeyTakesThemAway() {
  PreviewWindow window;
  TForm1& form = window.form;
  TMemo& memo = *form.Memo;
  QVERIFY(window.OpenAndPreview("ab cd ab\nx\n", {{"ab", "z"}}));
  // No further preview comes while the marks are looked at.
  form.Previewer().SetDelay(3600 * 1000);

  // "ab cd ab\r\nx\r\n": the marks are [0, 2) and [6, 8).
  const std::vector<std::pair<long, bool>> marked = {{0, true}, {1, true}, {2, false}, {5, false},
                                                     {6, true}, {7, true}, {8, false}, {10, false}};
  for (const auto& [position, on] : marked) QCOMPARE(MarkedAt(memo, position), on ? 1 : 0);
  // A screen reader hears the same, in runs that end where a mark does.
  const std::vector<std::pair<int, AttributeRun>> runs = {
      {0, {0, 2, true}},  {1, {0, 2, true}}, {2, {2, 6, false}},
      {5, {2, 6, false}}, {7, {6, 8, true}}, {11, {10, 13, false}}};
  for (const auto& [offset, run] : runs) QCOMPARE(AttributesAt(memo, offset), run);

  window.Click(memo.viewport());
  window.Press(Qt::Key_End, Qt::ControlModifier);
  // Nothing after the caret at the end.
  window.Press(Qt::Key_F3);
  QCOMPARE(Selection(memo), std::make_pair(13L, 13L));
  window.Press(Qt::Key_F3, Qt::ShiftModifier);
  QCOMPARE(Selection(memo), std::make_pair(8L, 6L));
  window.Press(Qt::Key_F3, Qt::ShiftModifier);
  QCOMPARE(Selection(memo), std::make_pair(2L, 0L));
  window.Press(Qt::Key_F3, Qt::ShiftModifier);
  QCOMPARE(Selection(memo), std::make_pair(2L, 0L));
  window.Press(Qt::Key_F3);
  QCOMPARE(Selection(memo), std::make_pair(6L, 8L));
  window.Press(Qt::Key_Home, Qt::ControlModifier);
  window.Press(Qt::Key_F3);
  QCOMPARE(Selection(memo), std::make_pair(0L, 2L));
  window.Press(Qt::Key_F3);
  QCOMPARE(Selection(memo), std::make_pair(6L, 8L));
  window.Press(Qt::Key_F3);
  QCOMPARE(Selection(memo), std::make_pair(6L, 8L));
  QCOMPARE(window.Status(), window.Path(QStringLiteral("t.txt")));

  // The key replaces the selected "ab": every mark goes, and F3 finds none.
  window.Type(QStringLiteral("q"));
  QCOMPARE(QString::fromStdString(window.MemoText()), QStringLiteral("ab cd q\r\nx\r\n"));
  for (long position = 0; position < 12; ++position) QCOMPARE(MarkedAt(memo, position), 0);
  QCOMPARE(AttributesAt(memo, 0).marked, false);
  window.Press(Qt::Key_Home, Qt::ControlModifier);
  window.Press(Qt::Key_F3);
  QCOMPARE(Selection(memo), std::make_pair(0L, 0L));
}

// A mark far below the view is not painted until it scrolls into view, and what scrolled
// away loses its paint; a pass takes every mark away.
void PreviewTest::OnlyTheMarksInViewArePainted() {
  PreviewWindow window;
  TForm1& form = window.form;
  TMemo& memo = *form.Memo;
  constexpr long kLines = 5000;
  QByteArray text;
  for (long line = 0; line < kLines; ++line) text += "ab\n";
  QVERIFY(window.OpenAndPreview(text, {{"ab", "z"}}));
  form.Previewer().SetDelay(3600 * 1000);

  const long last = (kLines - 1) * 4;  // where the last line starts, "ab\r\n" a line
  QCOMPARE(MarkedAt(memo, 0), 1);
  QCOMPARE(MarkedAt(memo, last), 0);

  window.Click(memo.viewport());
  window.Press(Qt::Key_End, Qt::ControlModifier);
  QTRY_COMPARE(MarkedAt(memo, last), 1);
  QCOMPARE(MarkedAt(memo, 0), 0);
  window.Press(Qt::Key_F3, Qt::ShiftModifier);
  QCOMPARE(Selection(memo), std::make_pair(last + 2, last));

  window.Click(form.BtnOk);
  QCOMPARE(memo.Marks().Empty(), true);
  for (long position = 0; position < 4; ++position) QCOMPARE(MarkedAt(memo, position), 0);
}

}  // namespace mutatesto::test

QTEST_MAIN(mutatesto::test::PreviewTest)
#include "PreviewTest.moc"
