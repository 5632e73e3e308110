// SPDX-License-Identifier: GPL-3.0-or-later
// What the grid tells a screen reader: the changes it reports and the name of its cell editor.
#pragma once

#include <QString>

#include "GridGeometry.h"

namespace mutatesto {

class TStringGrid;
struct TGridRect;

// Lets Qt give every grid the table of TStringGridAccessible. Calling it again does nothing.
void InstallGridAccessibility();

// The reports below go to Qt's accessibility layer, and only while a screen reader (or a
// test) listens; otherwise they cost nothing and build no interface.

// The current cell or the selected range moved from `old_current` and `old_range`: cells that
// joined or left the range report it, and the new current cell takes the focus while the grid
// itself has it.
void ReportCurrentCellMoved(TStringGrid& grid, GridCell old_current, const TGridRect& old_range);
// The grid itself is taking the keyboard focus: it lies on the current cell. Reported from
// the event loop, after Qt's own report of the grid, unless the focus has gone meanwhile.
void ReportCurrentCellFocused(TStringGrid& grid);
// The text of the cell (header or pair) changed.
void ReportCellTextChanged(TStringGrid& grid, GridCell cell);
// The description of the cell changed.
void ReportCellDescriptionChanged(TStringGrid& grid, GridCell cell);
// Grid rows `first_row` to `last_row` (both included) were added at the end.
void ReportRowsAdded(TStringGrid& grid, int first_row, int last_row);

// The name of a cell editor open in the given row under the given column header, as in
// "Trova, riga 2"; just "riga 2" under an empty header. Rows count as the grid counts them:
// the first pair row is row 1.
[[nodiscard]] QString EditorAccessibleName(const QString& column_header, int row);

}  // namespace mutatesto
