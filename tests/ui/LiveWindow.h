// SPDX-License-Identifier: GPL-3.0-or-later
// Test help: the real main window with its own handlers, a folder of test files, and
// answers for the file dialogs and boxes it opens.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "FileDialogDriver.h"
#include "ModalBoxes.h"
#include "Unit1.h"

namespace mutatesto::test {

// The window's state as a user sees it: "NoFile", "NoFileMemoOn", "FileLoaded" or
// "FileLoadedReverseOn" from the six enabled flags and the grid's editing; "closed" once
// the window is gone; otherwise the flags spelled out, so a failure shows what is wrong.
[[nodiscard]] QString WindowStateOf(const TForm1& form);

// What no command may change: the grid's rows and texts and the check box's tick.
struct GridAndTick {
  std::vector<std::string> cells;  // column 0 and 1 of every row, row by row
  bool ticked = false;
  friend bool operator==(const GridAndTick&, const GridAndTick&) = default;
};
[[nodiscard]] GridAndTick GridAndTickOf(const TForm1& form);

// The real window after FormCreate, shown and active, with every handler in place. Its file
// dialogs take the answers queued in `dialogs`; its boxes are noted and closed by `boxes`.
// The commands below act as a user does, with the mouse and the keyboard.
class LiveWindow {
 public:
  LiveWindow();

  // The path of a name inside the test folder.
  [[nodiscard]] QString Path(const QString& name) const;
  // Writes a file into the test folder; returns its path.
  QString WriteFile(const QString& name, const QByteArray& bytes);
  [[nodiscard]] static QByteArray ReadFile(const QString& path);

  // A key as the keyboard gives it: to whatever has the focus.
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Types the characters one key at a time to whatever has the focus.
  void Type(const QString& text);
  // Leaves no control with the focus, so that Enter and Esc go to the window's buttons.
  void FocusWindow();
  void Click(QWidget* widget);
  // Clicks a cell in view (a test failure for one out of view).
  void ClickCell(int col, int row);
  // Clicks each cell of the row, types the text and ends it with Enter.
  void TypePair(int row, const QString& find, const QString& replace);
  // Clicks into the memo and types at the start of its text.
  void TypeIntoMemo(const QString& text);

  // "&Apri..." or "&Salva" clicked, the dialog answered with a typed path.
  void Open(const QString& path);
  void Save(const QString& path);

  [[nodiscard]] std::string MemoText() const;
  [[nodiscard]] QString Status() const;
  // The texts of the boxes shown since the window was made.
  [[nodiscard]] QStringList BoxTexts() const;

  QTemporaryDir folder;
  ModalBoxCloser boxes;
  FileDialogDriver dialogs;
  TForm1 form;
  bool active = false;
};

}  // namespace mutatesto::test
