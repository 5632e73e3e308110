// SPDX-License-Identifier: GPL-3.0-or-later
// The grid's cell editor: a borderless multi-line text field laid over the current cell.
#pragma once

#include <QPlainTextEdit>

#include "KeyRoles.h"

namespace mutatesto {

class TStringGrid;

// Created by the grid the first time a cell is edited and kept until the grid goes. It
// takes Enter (which closes it), Esc (which does nothing) and typed text for itself. The
// grid decides what its keys, wheel and focus changes do; see TStringGrid. Text that the
// program's character set cannot hold (see CanEncodeText), typed, composed, pasted or
// dropped, is refused whole with a beep. Its context menu (right click, the Menu key,
// Shift+F10) holds its own editing items and then the grid's popup menu items.
class TInplaceEdit final : public QPlainTextEdit, public KeyRoles {
  Q_OBJECT
 public:
  // Child of the grid's viewport, hidden until the grid opens it.
  explicit TInplaceEdit(TStringGrid* grid);

  // The text as the user sees it; line breaks as U+2029, non-breaking spaces kept.
  [[nodiscard]] QString RawText() const;

  [[nodiscard]] bool WantsReturn() const override { return true; }
  [[nodiscard]] bool WantsEscape() const override { return true; }
  [[nodiscard]] bool WantsTypedText() const override { return true; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  // Opens the context menu at a point of the screen.
  void ShowMenu(QPoint global);

  TStringGrid* grid_;
};

}  // namespace mutatesto
