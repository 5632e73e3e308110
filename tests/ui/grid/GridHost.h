// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the main window that hosts a real grid for the tests.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "TStringGrid.h"

namespace mutatesto {

// Byte-wise blank test of the window's grow rule: empty, or every byte 32 or less.
[[nodiscard]] bool IsBlank(const std::string& text);

// The grid between a line edit (before it in the focus chain) and a button (after it), with
// the window's grow rule installed as its edit handler. It records every report of the grid
// and every key that the grid left to the window.
class GridHost final : public QWidget {
 public:
  struct Report {
    int col;
    int row;
    std::string value;
  };

  GridHost();

  // Shows the window, waits until it is active and gives the grid the focus.
  void ShowAndFocusGrid();

  // Key presses go to whichever widget has the focus, as the keyboard's would.
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void Type(const QString& text);

  [[nodiscard]] QPoint CellCenter(int col, int row) const;  // in viewport coordinates
  void ClickCell(int col, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void ClickViewport(QPoint point);
  void DoubleClickCell(int col, int row);
  // One wheel notch; `down` turns it towards the user.
  void WheelOn(QWidget* target, bool down);

  [[nodiscard]] bool EditorHasFocus() const;
  [[nodiscard]] QString EditorText() const;

  TStringGrid* grid;
  QLineEdit* before;
  QPushButton* after;
  std::vector<Report> reports;
  std::vector<int> window_keys;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace mutatesto
