// SPDX-License-Identifier: GPL-3.0-or-later
// The editable two-column grid of text cells, with its one-row-high multi-line cell editor.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "FileDropTarget.h"
#include "GridGeometry.h"
#include "KeyRoles.h"

class QMenu;
class QPainter;

namespace mutatesto {

// Members of the grid's option set, bit numbers as stored.
enum TGridOption : unsigned {
  goFixedVertLine,
  goFixedHorzLine,
  goVertLine,
  goHorzLine,
  goRangeSelect,
  goDrawFocusSelected,
  goRowSizing,
  goColSizing,
  goRowMoving,
  goColMoving,
  goEditing,
  goTabs,
  goRowSelect,
  goAlwaysShowEditor,
  goThumbTracking
};
using TGridOptions = unsigned;

// The option set holding `members`.
constexpr TGridOptions GridOptionsOf(std::initializer_list<TGridOption> members) {
  TGridOptions set = 0;
  for (const TGridOption member : members) set |= 1u << member;
  return set;
}

[[nodiscard]] constexpr bool HasOption(TGridOptions set, TGridOption member) {
  return (set & GridOptionsOf({member})) != 0;
}

// Lines around every cell and range selection; editing off.
inline constexpr TGridOptions DefaultGridOptions =
    GridOptionsOf({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect});
inline constexpr TGridOptions EditingGridOptions = DefaultGridOptions | GridOptionsOf({goEditing});

class TInplaceEdit;

// A rectangle of cells, both corners included.
struct TGridRect {
  int Left = 0;
  int Top = 1;
  int Right = 0;
  int Bottom = 1;
  friend bool operator==(const TGridRect&, const TGridRect&) = default;

  [[nodiscard]] bool Contains(GridCell cell) const {
    return cell.col >= Left && cell.col <= Right && cell.row >= Top && cell.row <= Bottom;
  }
};

// Row 0 is a fixed header row that never becomes current; rows 1 to RowCount()-1 hold the
// pairs. Cells hold bytes in the program's character set. While editing is on (goEditing in
// Options()), the user edits the current cell in a TInplaceEdit; every change typed there is
// stored in the cell at once and reported through OnSetEditText, and so is the text once
// more when the editor closes. The grid never adds or removes rows by itself.
//
// Its popup menu, when one is set, opens at the pointer for a right click and at the
// current cell for the Menu key and Shift+F10. While editing is on, a file dropped onto
// the grid outside an open editor goes to OnDropFile (see FileDropTarget).
class TStringGrid final : public QAbstractScrollArea, public KeyRoles, public FileDropTarget {
  Q_OBJECT
 public:
  // (sender, column, row, the cell's new text)
  using TSetEditEvent = std::function<void(TStringGrid*, int, int, const std::string&)>;

  explicit TStringGrid(QWidget* parent = nullptr);
  ~TStringGrid() override;

  [[nodiscard]] int ColCount() const { return 2; }
  [[nodiscard]] int RowCount() const;
  // Only grows; new rows are empty. Neither the current cell, the editor nor the view move.
  void SetRowCount(int rows);

  // A cell never written reads as the empty text, and so does a cell outside the grid.
  [[nodiscard]] const std::string& Cell(int col, int row) const;
  // Stores the text and repaints the cell; reports nothing and leaves an open editor alone.
  // Writes outside the grid are ignored.
  void SetCell(int col, int row, std::string text);

  [[nodiscard]] TGridOptions Options() const;
  // Switching editing off leaves an open editor open until it closes in a usual way.
  void SetOptions(TGridOptions options);

  // Column width and row height in pixels, grid lines excluded (70 and 20 unless set).
  [[nodiscard]] int DefaultColWidth() const;
  void SetDefaultColWidth(int width);
  [[nodiscard]] int DefaultRowHeight() const;
  void SetDefaultRowHeight(int height);

  [[nodiscard]] int Col() const;  // current cell
  [[nodiscard]] int Row() const;
  [[nodiscard]] int TopRow() const;  // first pair row in view
  // Makes the pair cell current (clamped to the pair cells) and scrolls it into view, as a
  // click would, but never opens the editor. An open editor on another cell closes first.
  void FocusCell(int col, int row);
  // The selected range: the current cell and the cell where the selection started.
  [[nodiscard]] TGridRect Selection() const;
  [[nodiscard]] TInplaceEdit* InplaceEditor() const;  // nullptr until first edit
  [[nodiscard]] bool EditorMode() const;              // editor open
  // Closes an open editor, which reports its text once more; nothing when none is open.
  void HideEditor();
  // Where the cells lie in the viewport as the grid now draws them.
  [[nodiscard]] GridGeometry Geometry() const;

  // A note on a pair row: the tooltip of its cells and the accessible description of its
  // first cell. A faint row draws its first cell's text in italics, in the colour of disabled
  // text. Rows start with an empty note; a note outside the pair rows is ignored.
  struct RowNote {
    QString text;
    bool faint = false;
    friend bool operator==(const RowNote&, const RowNote&) = default;
  };
  [[nodiscard]] RowNote NoteOf(int row) const;
  // Repaints the row when the note changed.
  void SetRowNote(int row, RowNote note);

  TSetEditEvent OnSetEditText;
  // The dropped file's name, as bytes in the file system's encoding.
  std::function<void(const std::string& path)> OnDropFile;

  // Not owned; nullptr (the start) shows none. Its aboutToShow is the time to update it.
  [[nodiscard]] QMenu* PopupMenu() const;
  void SetPopupMenu(QMenu* menu);

  [[nodiscard]] bool WantsReturn() const override;
  [[nodiscard]] bool WantsEscape() const override;
  [[nodiscard]] bool WantsTypedText() const override;

  [[nodiscard]] bool TakesFileDrop(const QWidget* over) const override;
  void DropFile(const std::string& path) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TInplaceEdit;

  enum class EditorStart { SelectAll, CaretAtEnd };
  enum class Selecting { OneCell, ExtendRange };
  // Shift extends the selected range.
  [[nodiscard]] static Selecting SelectingWith(Qt::KeyboardModifiers modifiers);

  [[nodiscard]] bool EditingOn() const;

  // Moves the current cell, clamped to the pair cells. An open editor closes first unless
  // the cell stays where it is. Unless it extends the selection, the selected range shrinks
  // to the cell.
  void MoveCurrentTo(GridCell cell, Selecting selecting);
  // Handles a navigation key (arrows, Home, End, PgUp, PgDn); false for any other key.
  bool MoveByKey(const QKeyEvent& event);
  void MoveByWheel(QWheelEvent& event);
  // Opens the popup menu at a point of the screen; false when there is none.
  bool ShowPopupMenu(QPoint global);
  // Where a menu opened from the keyboard appears: below the current cell's left corner.
  [[nodiscard]] QPoint CurrentCellCorner() const;
  void ScrollToCurrent();
  void UpdateScrollBar();

  // Opens the editor on the current cell with its text; does nothing with editing off.
  bool OpenEditor(EditorStart start);
  // Closes an open editor and reports its text once more.
  void CloseEditor();
  void PlaceEditor();
  // Called by the editor. EditorKey takes Enter and the row-moving keys, and says whether
  // it took the key.
  void EditorTextChanged();
  void EditorLostFocus(Qt::FocusReason reason);
  [[nodiscard]] bool EditorKey(const QKeyEvent& event);
  void EditorWheel(QWheelEvent& event);
  bool EditorFocusNextPrev(bool next);

  // Stores the text in the cell if it differs, then raises OnSetEditText.
  void Report(GridCell cell, std::string text);

  void PaintCell(QPainter& painter, GridCell cell, const QRect& rect) const;
  [[nodiscard]] bool IsSelected(GridCell cell) const;

  std::vector<std::array<std::string, 2>> rows_;
  std::vector<RowNote> notes_;  // by row; rows past its end have none
  TGridOptions options_ = DefaultGridOptions;
  int col_width_ = 70;
  int row_height_ = 20;
  int top_row_ = 1;
  GridCell current_;
  GridCell anchor_;         // the other corner of the selected range
  bool selecting_ = false;  // dragging a range with the left button
  int wheel_delta_ = 0;     // wheel rotation not yet turned into row moves

  QMenu* popup_menu_ = nullptr;
  TInplaceEdit* editor_ = nullptr;
  bool editor_open_ = false;
  std::optional<GridCell> editor_cell_;  // the cell the editor is bound to
  bool editor_changed_ = false;          // the user changed the text since it was loaded
};

}  // namespace mutatesto
