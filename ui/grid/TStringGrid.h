// The editable two-column grid of text cells, with its one-row-high multi-line cell editor.
#pragma once

#include <QAbstractScrollArea>
#include <functional>
#include <string>
#include <vector>

#include "KeyRoles.h"

namespace mutatesto {

// Members of the grid's option set, bit numbers as stored.
enum TGridOption : unsigned {
  goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect,
  goDrawFocusSelected, goRowSizing, goColSizing, goRowMoving, goColMoving,
  goEditing, goTabs, goRowSelect, goAlwaysShowEditor, goThumbTracking
};
using TGridOptions = unsigned;
inline constexpr TGridOptions DefaultGridOptions = 31;  // editing off
inline constexpr TGridOptions EditingGridOptions = DefaultGridOptions | (1u << goEditing);

class TInplaceEdit;

class TStringGrid final : public QAbstractScrollArea, public KeyRoles {
  Q_OBJECT
 public:
  // (sender, column, row, the cell's new text)
  using TSetEditEvent = std::function<void(TStringGrid*, int, int, const std::string&)>;

  explicit TStringGrid(QWidget* parent = nullptr);
  ~TStringGrid() override;

  [[nodiscard]] int ColCount() const { return 2; }
  [[nodiscard]] int RowCount() const;
  void SetRowCount(int rows);  // only grows; new rows are empty

  // A cell never written reads as the empty text.
  [[nodiscard]] const std::string& Cell(int col, int row) const;
  void SetCell(int col, int row, std::string text);  // reports nothing

  [[nodiscard]] TGridOptions Options() const;
  void SetOptions(TGridOptions options);

  [[nodiscard]] int Col() const;  // current cell
  [[nodiscard]] int Row() const;
  [[nodiscard]] TInplaceEdit* InplaceEditor() const;  // nullptr until first edit
  [[nodiscard]] bool EditorMode() const;               // editor open

  TSetEditEvent OnSetEditText;

  [[nodiscard]] bool WantsReturn() const override;
  [[nodiscard]] bool WantsEscape() const override;
  [[nodiscard]] bool WantsTypedText() const override;

 private:
  struct Impl;
  Impl* d_;
};

}  // namespace mutatesto
