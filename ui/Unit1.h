// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the memo, the substitution grid, the check box and the six buttons.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CompiledTable.h"
#include "SubstitutionPass.h"
#include "TForm.h"
#include "WindowState.h"

class QAction;
class QMenu;

namespace mutatesto {

class PassPreviewer;
struct PassPreview;
struct PreviewSource;
class TBitBtn;
class TCheckBox;
class TOpenDialog;
class TSaveDialog;
class ProgressIndicator;
class TMemo;
class TStatusBar;
class TStringGrid;
enum TBitBtnKind : int;

// The window owns its components; each also carries its name as its Qt objectName. Every
// button press and grid edit reaches the handler named after the component and the event;
// "&Chiudi" closes the window through its kind, which ends the program.
class TForm1 final : public TForm {
  Q_OBJECT
 public:
  // Builds the window and its components from the stored layout, hidden; FormCreate has
  // not run yet.
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  std::unique_ptr<TOpenDialog> Apri;
  std::unique_ptr<TSaveDialog> Salva;
  // The table files of the grid's popup menu: the same kind of dialogs, for tables.
  std::unique_ptr<TOpenDialog> ApriTabella;
  std::unique_ptr<TSaveDialog> SalvaTabella;
  TBitBtn* BtnApri = nullptr;
  TBitBtn* BtnSalva = nullptr;
  TBitBtn* BtnOk = nullptr;
  TBitBtn* BtnAnnulla = nullptr;
  TCheckBox* IgnoraMaiuscole = nullptr;
  TMemo* Memo = nullptr;
  TStatusBar* StatusBar1 = nullptr;
  TStringGrid* Ricerca = nullptr;
  // The grid's popup menu and its two items.
  QMenu* RicercaMenu = nullptr;
  QAction* MenuApriTabella = nullptr;
  QAction* MenuSalvaTabella = nullptr;
  TBitBtn* BtnChiudi = nullptr;
  TBitBtn* BtnCancella = nullptr;
  // Over the status bar while long work runs: what it is doing.
  ProgressIndicator* Progress = nullptr;

  // Enables and disables the memo, the commands and the grid's editing as `state` says.
  void ApplyState(WindowState state);

  // Works out in the background what "&Ok" would do, while a file is open and some pair row
  // has a find text, and tells it in the grid's rows and in "&Ok"'s tooltip and description.
  [[nodiscard]] PassPreviewer& Previewer() const { return *previewer_; }

  // What "&Apri..." does once its dialog has given a path: enables the memo, loads the
  // file into it, shows the path and offers the commands that need a file. A failed load
  // ends it after the memo was enabled, with the text, status and other controls as they
  // were.
  void OpenDocument(const std::string& path);

  // Puts the controls into the start state: memo and every command that needs a file
  // disabled, the grid's header written. Run before the window is first shown, and by
  // "Ca&ncella".
  void FormCreate();
  void BtnApriClick();
  void BtnSalvaClick();
  void BtnCancellaClick();
  // The grid's growth: a text that is not blank in the last row appends an empty row.
  void RicercaSetEditText(TStringGrid* Sender, int ACol, int ARow, const std::string& Value);
  void BtnOkClick();
  void BtnAnnullaClick();

  // Enables the popup menu's items: "&Apri tabella..." while the grid can be edited,
  // "&Salva tabella..." while some pair row holds text.
  void RicercaMenuPopup();
  void MenuApriTabellaClick();
  void MenuSalvaTabellaClick();
  // What "&Apri tabella..." does once its dialog has given a path, and a table file
  // dropped onto the grid: the table's rows go into pair rows 1 to n, rows after them are
  // emptied (the grid never shrinks, and keeps one empty row after the last pair), and the
  // current cell goes to the first pair cell; an open cell editor closes first. A table
  // that cannot be read or parsed, holds a zero byte, or holds a text the character set
  // cannot hold as it is throws Exception ("Tabella non valida: ...") with the grid as it
  // was.
  void OpenTable(const std::string& path);
  // Writes the grid's pair rows in order to the table file at `path` (CSV for a ".csv"
  // name); throws EFCreateError or EWriteError as a save of the text does.
  void SaveTable(const std::string& path) const;

 private:
  void CreateComponents();
  void CreateRicercaMenu();
  // Puts the table into the grid; the table has been checked.
  void FillGrid(const SubstitutionTable& table);
  // The grid's pair rows 1 to RowCount-1, as they stand now.
  [[nodiscard]] SubstitutionTable ReadSubstitutionTable() const;
  // The steps shared by "&Ok" and "Ann&ulla": a pass that changes the text leads to
  // `state_on_change` and shows `status_on_change`.
  void RunPass(PassDirection direction, WindowState state_on_change,
               const QString& status_on_change);
  // `table` compiled for passes in `direction`: the one kept from the last pass that way
  // while the table, the case and the character set are the same, so that a long table's
  // filter is built once.
  [[nodiscard]] CompiledTable CompiledFor(SubstitutionTable table, PassDirection direction,
                                          Case match, const CharacterSet& charset);
  void ConnectHandlers();
  void ConnectPreview();
  // A change the preview depends on: it starts again after its delay, while a file is open.
  void PreviewChanged();
  // What the preview reads now; nothing while no file is open or no row has a find text.
  [[nodiscard]] std::optional<PreviewSource> PreviewRequestNow();
  // Tells the preview in the grid's rows and in "&Ok"'s tooltip and description.
  void ShowPreview(const PassPreview& preview);
  // Takes away what the preview told that a change in pair row `row` makes wrong: the notes
  // of that row and the rows after it, "&Ok"'s total, the marks in the text.
  void ForgetPreviewFrom(int row);
  // Takes every note of the preview away.
  void ClearPreview();
  TBitBtn* AddButton(const char* name, const QString& caption, TBitBtnKind kind, int left, int top);

  // The table of the last pass in each direction (Forward, Reverse).
  std::optional<CompiledTable> compiled_tables_[2];
  // What each row replaced in the last pass, either way; empty before the first.
  std::vector<std::size_t> last_pass_counts_;
  std::unique_ptr<PassPreviewer> previewer_;
};

}  // namespace mutatesto
