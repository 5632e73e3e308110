// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiveWindow.h"

#include <QFile>
#include <QTest>
#include <QWindow>
#include <array>
#include <utility>

#include "GridGeometry.h"
#include "TBitBtn.h"
#include "TCheckBox.h"
#include "TMemo.h"
#include "TStatusBar.h"
#include "TStringGrid.h"

namespace mutatesto::test {

namespace {

// What a user sees in each state of the window: which of Memo, Salva, Cancella,
// IgnoraMaiuscole, Ok and Annulla are enabled, and whether the grid's cells can be edited.
struct SeenState {
  const char* name;
  // One '1' or '0' per control in the order named above, so "111110" is every switched control on
  // except Annulla.
  const char* enabled;
  TGridOptions grid;
};
// The four flag strings all differ, so at most one row can match and the order of the rows does
// not matter.
const SeenState kSeenStates[] = {
    {"NoFile", "000000", DefaultGridOptions},
    {"NoFileMemoOn", "100000", DefaultGridOptions},
    {"FileLoaded", "111110", EditingGridOptions},
    {"FileLoadedReverseOn", "111111", EditingGridOptions},
};

}  // namespace

QString WindowStateOf(const TForm1& form) {
  if (!form.isVisible()) return QStringLiteral("closed");
  // The order must stay that of the flag strings in kSeenStates, since the controls are matched by
  // position alone.
  const std::array<QWidget*, 6> switched = {form.Memo,        form.BtnSalva,
                                            form.BtnCancella, form.IgnoraMaiuscole,
                                            form.BtnOk,       form.BtnAnnulla};
  QString enabled;
  for (const QWidget* control : switched) enabled += control->isEnabled() ? '1' : '0';
  const TGridOptions options = form.Ricerca->Options();
  // These controls are on in every named state. With one of them off no row may match, even if the
  // six flags do, and the text built below says so.
  const bool never_off = form.BtnApri->isEnabled() && form.BtnChiudi->isEnabled() &&
                         form.Ricerca->isEnabled() && form.StatusBar1->isEnabled();
  for (const SeenState& state : kSeenStates) {
    if (never_off && enabled == QLatin1String(state.enabled) && options == state.grid) {
      return QLatin1String(state.name);
    }
  }
  QStringList parts;
  for (QWidget* control : switched) {
    parts << control->objectName() + (control->isEnabled() ? " on" : " off");
  }
  parts << QStringLiteral("Options %1").arg(options);
  if (!never_off) parts << QStringLiteral("a control that is never disabled is off");
  return parts.join(QStringLiteral(", "));
}

GridAndTick GridAndTickOf(const TForm1& form) {
  GridAndTick seen;
  for (int row = 0; row < form.Ricerca->RowCount(); ++row) {
    seen.cells.push_back(form.Ricerca->Cell(0, row));
    seen.cells.push_back(form.Ricerca->Cell(1, row));
  }
  seen.ticked = form.IgnoraMaiuscole->Checked();
  return seen;
}

// FormCreate runs before the window is shown, so the first thing on screen is the start state.
// `active` keeps whether the window became active in time; the caller has to check it.
LiveWindow::LiveWindow() {
  form.FormCreate();
  form.show();
  active = QTest::qWaitForWindowActive(&form);
}

QString LiveWindow::Path(const QString& name) const { return folder.filePath(name); }

// An existing file is replaced. The bytes go out as given, with no line end translation, and the
// path comes back even if the file could not be opened.
QString LiveWindow::WriteFile(const QString& name, const QByteArray& bytes) {
  const QString path = Path(name);
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  return path;
}

QByteArray LiveWindow::ReadFile(const QString& path) {
  QFile file(path);
  // A marker instead of empty bytes, so that a file that was never written differs from an empty
  // one.
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
  return file.readAll();
}

void LiveWindow::Press(int key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(form.windowHandle(), static_cast<Qt::Key>(key), modifiers);
}

void LiveWindow::Type(const QString& text) {
  // One key per character, with the character as its text, so letters beyond ASCII type too.
  for (const QChar character : text) {
    // The key code comes from the upper-case letter and the text keeps the case: 'a' is sent as
    // key 0x41 with the text "a".
    QTest::sendKeyEvent(QTest::Click, form.windowHandle(),
                        static_cast<Qt::Key>(character.toUpper().unicode()), QString(character),
                        Qt::NoModifier);
  }
}

void LiveWindow::FocusWindow() {
  if (QWidget* focus = form.focusWidget()) focus->clearFocus();
}

void LiveWindow::Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

// Works out the cell's place from the grid's present sizes and top row, so it also holds after
// scrolling. A cell out of view fails the test and is not clicked, but the caller's next steps
// still run.
void LiveWindow::ClickCell(int col, int row) {
  const TStringGrid& grid = *form.Ricerca;
  GridGeometry geometry;
  geometry.col_width = grid.DefaultColWidth();
  geometry.row_height = grid.DefaultRowHeight();
  geometry.row_count = grid.RowCount();
  geometry.top_row = grid.TopRow();
  const QPoint center = geometry.CellRect({col, row}).center();
  QVERIFY2(form.Ricerca->viewport()->rect().contains(center), "the cell is out of view");
  QTest::mouseClick(form.Ricerca->viewport(), Qt::LeftButton, Qt::NoModifier, center);
}

void LiveWindow::TypePair(int row, const QString& find, const QString& replace) {
  ClickCell(0, row);
  Type(find);
  Press(Qt::Key_Return);
  ClickCell(1, row);
  Type(replace);
  Press(Qt::Key_Return);
}

void LiveWindow::TypeIntoMemo(const QString& text) {
  Click(form.Memo->viewport());
  // The click leaves the caret wherever it landed in the text; Ctrl+Home brings it to the start.
  Press(Qt::Key_Home, Qt::ControlModifier);
  Type(text);
}

void LiveWindow::Open(const QString& path) {
  // The answer is queued before the click, because the click is what opens the dialog that takes
  // it.
  dialogs.ThenType(path);
  Click(form.BtnApri);
}

void LiveWindow::Save(const QString& path) {
  dialogs.ThenType(path);
  Click(form.BtnSalva);
}

std::string LiveWindow::MemoText() const { return std::string(form.Memo->Text()); }

QString LiveWindow::Status() const { return form.StatusBar1->SimpleText(); }

QStringList LiveWindow::BoxTexts() const {
  QStringList texts;
  for (const SeenBox& box : boxes.Seen()) texts << box.text;
  return texts;
}

}  // namespace mutatesto::test
