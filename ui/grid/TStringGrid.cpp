// SPDX-License-Identifier: GPL-3.0-or-later
#include "TStringGrid.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <utility>

#include "EditorText.h"
#include "GridAccessibility.h"
#include "GridCellAccessible.h"
#include "TInplaceEdit.h"

namespace mutatesto {

namespace {
// Holds a table of byte strings under a header row, tracks the current cell and the selected
// range, and runs the text editor laid over a cell. Moves go through MoveCurrentTo, which closes
// the editor, scrolls and tells the screen reader. Typed text travels from the editor through
// Report into the stored cell and on to OnSetEditText. The scroll position belongs to the scroll
// bar; top_row_ follows it in scrollContentsBy, and Geometry() hands both sizes and position to
// the layout code.
constexpr int kInitialRowCount = 4;
}  // namespace

TStringGrid::TStringGrid(QWidget* parent) : QAbstractScrollArea(parent), rows_(kInitialRowCount) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  verticalScrollBar()->installEventFilter(this);
  viewport()->setBackgroundRole(QPalette::Base);
  UpdateScrollBar();
  InstallGridAccessibility();
}

TStringGrid::~TStringGrid() = default;

int TStringGrid::RowCount() const { return static_cast<int>(rows_.size()); }

void TStringGrid::SetRowCount(int rows) {
  // The table only grows here, so the current cell, the anchor and the editor's cell stay within
  // the rows.
  if (rows <= RowCount()) return;
  const int first_new = RowCount();
  rows_.resize(static_cast<std::size_t>(rows));
  UpdateScrollBar();
  viewport()->update();
  // Growing from 4 to 6 rows reports rows 4 to 5.
  ReportRowsAdded(*this, first_new, rows - 1);
}

const std::string& TStringGrid::Cell(int col, int row) const {
  // Gives an out-of-range read something to refer to after the call. A reference to a real cell
  // lasts only until rows are added.
  static const std::string kEmpty;
  if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount()) return kEmpty;
  return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

void TStringGrid::SetCell(int col, int row, std::string text) {
  if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount()) return;
  std::string& stored = rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
  // Equal text causes neither a repaint nor a report. OnSetEditText is not called from here in
  // either case.
  if (stored == text) return;
  stored = std::move(text);
  viewport()->update();
  ReportCellTextChanged(*this, {col, row});
}

TStringGrid::RowNote TStringGrid::NoteOf(int row) const {
  // notes_ reaches only as far as the highest row that was given a note; later rows read as having
  // an empty one.
  if (row <= 0 || row >= static_cast<int>(notes_.size())) return {};
  return notes_[static_cast<std::size_t>(row)];
}

void TStringGrid::SetRowNote(int row, RowNote note) {
  if (row <= 0 || row >= RowCount() || NoteOf(row) == note) return;
  // A first note on row 7 makes 8 entries; index 0, the header's, stays unused.
  if (row >= static_cast<int>(notes_.size())) notes_.resize(static_cast<std::size_t>(row) + 1);
  notes_[static_cast<std::size_t>(row)] = std::move(note);
  viewport()->update();
  ReportCellDescriptionChanged(*this, {0, row});
}

TGridOptions TStringGrid::Options() const { return options_; }

void TStringGrid::SetOptions(TGridOptions options) {
  if (options == options_) return;
  options_ = options;
  viewport()->update();
}

int TStringGrid::DefaultColWidth() const { return col_width_; }

void TStringGrid::SetDefaultColWidth(int width) {
  col_width_ = std::max(1, width);
  PlaceEditor();
  viewport()->update();
}

int TStringGrid::DefaultRowHeight() const { return row_height_; }

void TStringGrid::SetDefaultRowHeight(int height) {
  row_height_ = std::max(1, height);
  // A new height changes how many rows fit, hence the scroll range. The editor is placed
  // explicitly afterwards because scrollContentsBy does so only if the scroll value changed.
  UpdateScrollBar();
  PlaceEditor();
  viewport()->update();
}

int TStringGrid::Col() const { return current_.col; }
int TStringGrid::Row() const { return current_.row; }
int TStringGrid::TopRow() const { return top_row_; }
void TStringGrid::FocusCell(int col, int row) { MoveCurrentTo({col, row}, Selecting::OneCell); }

// Taking the smaller and larger of each coordinate makes the range independent of direction:
// anchor column 1, row 5 with current column 0, row 2 spans columns 0 to 1 and rows 2 to 5.
TGridRect TStringGrid::Selection() const {
  return {std::min(anchor_.col, current_.col), std::min(anchor_.row, current_.row),
          std::max(anchor_.col, current_.col), std::max(anchor_.row, current_.row)};
}
TInplaceEdit* TStringGrid::InplaceEditor() const { return editor_; }
// The editor object outlives its closing, so a non-null InplaceEditor() does not mean that a cell
// is being edited.
bool TStringGrid::EditorMode() const { return editor_open_; }
void TStringGrid::HideEditor() { CloseEditor(); }

QMenu* TStringGrid::PopupMenu() const { return popup_menu_; }
void TStringGrid::SetPopupMenu(QMenu* menu) { popup_menu_ = menu; }

// The open editor is a text field, and a file dropped into a text field opens in the
// window, as in the memo.
bool TStringGrid::TakesFileDrop(const QWidget* over) const {
  if (!OnDropFile || !EditingOn()) return false;
  return !(editor_open_ && editor_ != nullptr && (over == editor_ || editor_->isAncestorOf(over)));
}

void TStringGrid::DropFile(const std::string& path) {
  if (OnDropFile) OnDropFile(path);
}

bool TStringGrid::WantsReturn() const { return EditingOn(); }
bool TStringGrid::WantsEscape() const { return false; }
bool TStringGrid::WantsTypedText() const { return EditingOn(); }

bool TStringGrid::EditingOn() const { return HasOption(options_, goEditing); }

// A snapshot by value: take a new one after scrolling, resizing or adding rows.
GridGeometry TStringGrid::Geometry() const {
  return GridGeometry{.col_width = col_width_,
                      .row_height = row_height_,
                      .col_count = ColCount(),
                      .row_count = RowCount(),
                      .top_row = top_row_};
}

void TStringGrid::MoveCurrentTo(GridCell cell, Selecting selecting) {
  cell.col = std::clamp(cell.col, 0, ColCount() - 1);
  // The header can never become current: row 0 turns into row 1, and with 4 rows, row 9 turns into
  // row 3.
  cell.row = std::clamp(cell.row, 1, RowCount() - 1);
  // Closing runs OnSetEditText, so the old position and range are read only after that handler has
  // returned. A move to the same cell leaves the editor open.
  if (cell != current_) CloseEditor();
  const GridCell old_current = current_;
  const TGridRect old_range = Selection();
  current_ = cell;
  // With the anchor moved along, the selection is the one cell; otherwise the anchor stays and the
  // range stretches to the new cell.
  if (selecting == Selecting::OneCell || !HasOption(options_, goRangeSelect)) anchor_ = cell;
  ScrollToCurrent();
  viewport()->update();
  // Comes last because the report compares the old values with what the grid now returns.
  ReportCurrentCellMoved(*this, old_current, old_range);
}

void TStringGrid::ScrollToCurrent() {
  const int visible = Geometry().FullyVisibleRows(viewport()->height());
  int top = top_row_;
  if (current_.row < top) {
    top = current_.row;
  } else if (current_.row >= top + visible) {
    // Scrolls just far enough to make the row the last whole one: row 8 with 5 visible rows gives
    // top row 4, showing 4 to 8.
    top = current_.row - visible + 1;
  }
  // top_row_ is not set directly; a changed value comes back through scrollContentsBy. The bar
  // clamps to its range, which must therefore already fit the row count.
  verticalScrollBar()->setValue(top - 1);
}

// The scroll bar's value is the first pair row in view, less one; one step is one row.
void TStringGrid::UpdateScrollBar() {
  const GridGeometry geometry = Geometry();
  const int height = viewport()->height();
  QScrollBar* bar = verticalScrollBar();
  // With 20 rows including the header and 5 fitting, the largest top row is 15 and the range 0 to
  // 14. A shrinking range can pull the value down and so scroll the grid.
  bar->setRange(0, geometry.MaxTopRow(height) - 1);
  bar->setPageStep(geometry.FullyVisibleRows(height));
  bar->setSingleStep(1);
}

void TStringGrid::scrollContentsBy(int /*dx*/, int /*dy*/) {
  top_row_ = verticalScrollBar()->value() + 1;
  PlaceEditor();
  viewport()->update();
}

void TStringGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBar();
}

bool TStringGrid::OpenEditor(EditorStart start) {
  if (editor_open_) return true;
  if (!EditingOn()) return false;
  // The current cell may have been scrolled away, and the editor would then open out of sight.
  ScrollToCurrent();
  if (editor_ == nullptr) {
    editor_ = new TInplaceEdit(this);
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] { EditorTextChanged(); });
  }
  editor_cell_ = current_;
  editor_->setAccessibleName(
      EditorAccessibleName(CellTextAsShown(Cell(current_.col, 0)), current_.row));
  {
    // Otherwise loading would pass for typing: EditorTextChanged would mark the text as changed
    // and report it.
    const QSignalBlocker loadingReportsNothing(editor_);
    editor_->setPlainText(CellToEditorText(Cell(current_.col, current_.row)));
  }
  editor_changed_ = false;
  if (start == EditorStart::SelectAll) {
    editor_->selectAll();
  } else {
    editor_->moveCursor(QTextCursor::End);
  }
  // Must be set before PlaceEditor, which does nothing while the editor counts as closed.
  editor_open_ = true;
  PlaceEditor();
  editor_->show();
  editor_->setFocus(Qt::OtherFocusReason);
  viewport()->update();
  return true;
}

void TStringGrid::CloseEditor() {
  if (!editor_open_) return;
  // Cleared before focus moves: the focus handlers triggered below would otherwise close the
  // editor again or hand the focus back to it.
  editor_open_ = false;
  // Qt hands the focus of a widget being hidden on to the next control; keep it in the grid.
  if (editor_->hasFocus()) setFocus(Qt::OtherFocusReason);
  editor_->hide();
  viewport()->update();
  // Emptied before reporting, so that nothing the handler does can report this edit a second time.
  const std::optional<GridCell> cell = std::exchange(editor_cell_, std::nullopt);
  if (!cell) return;
  // Text the user did not touch is reported as stored: bytes that do not decode in the
  // character set would not survive a round trip through the editor.
  std::string text =
      editor_changed_ ? EditorTextToCell(editor_->RawText()) : Cell(cell->col, cell->row);
  // Runs even if nothing was typed, so the handler also hears of an untouched edit when it closes.
  Report(*cell, std::move(text));
}

// An editor out of view is moved, not hidden, since hiding would cost it the focus. With 20-pixel
// rows it lies from -40 to -20, wholly above the viewport.
void TStringGrid::PlaceEditor() {
  if (!editor_open_ || !editor_cell_) return;
  QRect rect = Geometry().CellRect(*editor_cell_);
  // A cell scrolled out above the view keeps its editor open but out of sight.
  if (rect.isEmpty()) rect = QRect(0, -2 * row_height_, col_width_, row_height_);
  editor_->setGeometry(rect);
}

void TStringGrid::EditorTextChanged() {
  if (!editor_cell_) return;
  editor_changed_ = true;
  // Stores and reports at each change, so the cell keeps up with the typing; closing reports the
  // final text once more.
  Report(*editor_cell_, EditorTextToCell(editor_->RawText()));
}

void TStringGrid::EditorLostFocus(Qt::FocusReason reason) {
  if (!editor_open_) return;
  // A context menu or another window takes the focus only for a while.
  if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) return;
  // Focus moving to the grid itself is the grid's own doing (see focusInEvent).
  const QWidget* now = QApplication::focusWidget();
  // The editor and the scroll bar are descendants of the grid and count as inside it. No focus
  // widget at all leads to closing.
  if (now != nullptr && (now == this || isAncestorOf(now))) return;
  CloseEditor();
}

bool TStringGrid::EditorFocusNextPrev(bool next) {
  // Closing first returns the focus to the grid, so the step to the next control starts there.
  CloseEditor();
  return focusNextPrevChild(next);
}

// Does not check the range: the cell must exist, as editor_cell_ does, being copied from the
// clamped current cell.
void TStringGrid::Report(GridCell cell, std::string text) {
  std::string& stored =
      rows_[static_cast<std::size_t>(cell.row)][static_cast<std::size_t>(cell.col)];
  if (stored != text) {
    // Copied, not moved, because the handler still needs the text below.
    stored = text;
    viewport()->update();
    ReportCellTextChanged(*this, cell);
  }
  // `text` is our own copy: the handler may append rows, which moves the stored cells.
  if (OnSetEditText) OnSetEditText(this, cell.col, cell.row, text);
}

void TStringGrid::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  if (editor_open_) {
    if (event->reason() == Qt::MouseFocusReason) {
      CloseEditor();  // a click into the grid outside the editor
    } else {
      editor_->setFocus(event->reason());
    }
  }
  // Tested afresh because the mouse branch may just have closed the editor. CloseEditor's own
  // setFocus also arrives here with the flag already cleared, so the cell is announced then too.
  if (!editor_open_) ReportCurrentCellFocused(*this);
  viewport()->update();
}

void TStringGrid::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

}  // namespace mutatesto
