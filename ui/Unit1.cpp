// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit1.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "BusyCursor.h"
#include "Dialogs.h"
#include "ExceptionBoundary.h"
#include "Exceptions.h"
#include "FileError.h"
#include "LongWork.h"
#include "PassIntoMemo.h"
#include "PassPreviewer.h"
#include "PreviewTexts.h"
#include "ProcessCharacterSet.h"
#include "TBitBtn.h"
#include "TCheckBox.h"
#include "TFileDialog.h"
#include "TMemo.h"
#include "TStatusBar.h"
#include "TStringGrid.h"
#include "TableFile.h"
#include "TextCodec.h"
#include "TextFile.h"

namespace mutatesto {

namespace {

constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

// Empty, or nothing but bytes up to 32: spaces, tabs, line breaks, control characters.
bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char byte) { return static_cast<unsigned char>(byte) <= ' '; });
}

// What a state switches on: the memo, the commands that need a file (with the grid's
// editing) and "Ann&ulla".
struct StateControls {
  bool memo;
  bool file_commands;
  bool reverse;
};

constexpr StateControls ControlsOf(WindowState state) {
  switch (state) {
    case WindowState::NoFile:
      return {false, false, false};
    case WindowState::NoFileMemoOn:
      return {true, false, false};
    case WindowState::FileLoaded:
      return {true, true, false};
    case WindowState::FileLoadedReverseOn:
      break;
  }
  return {true, true, true};
}

// A path as the dialog returned it, for the status bar.
QString ShownPath(const std::string& path) { return QFile::decodeName(path.c_str()); }

// "Tabella non valida: " and the table's fault, with its line, as the error box shows it
// (bytes in the program's character set).
[[noreturn]] void RefuseTable(const TableError& error) {
  const QString reason = DecodeText(error.reason());
  const QString fault =
      error.line() == 0 ? reason : QStringLiteral("riga %1: %2").arg(error.line()).arg(reason);
  throw Exception(EncodeText(QStringLiteral("Tabella non valida: ") + fault));
}

// A count for the indicator's bar, which takes an int.
int BarCount(std::size_t count) {
  return static_cast<int>(std::min<std::size_t>(count, std::numeric_limits<int>::max()));
}

// Shows how far a pass has come. Whatever the step says, nothing is divided by 0 and the bar
// stays within its range: a step with a total of 0, which a pass never tells, is not shown.
void ReportPassStep(LongWork& work, const PassStep& step) {
  if (step.total == 0) return;
  const std::size_t done = std::min(step.done, step.total);
  if (step.measure == PassStep::Measure::Rows) {
    // The bar counts the rows done before the one under way.
    work.Report(QStringLiteral("Sostituzione della riga %1 di %2…").arg(step.done).arg(step.total),
                BarCount(done == 0 ? 0 : done - 1), BarCount(step.total));
    return;
  }
  const int percent =
      static_cast<int>(100.0 * static_cast<double>(done) / static_cast<double>(step.total));
  work.Report(QStringLiteral("Sostituzione: %1% del testo…").arg(percent), percent, 100);
}

}  // namespace

TForm1::TForm1(QWidget* parent) : TForm(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Mutatesto"));
  SetClientSize(688, 472);
  move(56, 53);
  CreateComponents();
  ConnectHandlers();
  ConnectPreview();
}

// The previewer goes first: its thread ends before the widgets its results would reach.
TForm1::~TForm1() { previewer_.reset(); }

void TForm1::CreateComponents() {
  Apri = std::make_unique<TOpenDialog>(this);
  Salva = std::make_unique<TSaveDialog>(this);
  ApriTabella = std::make_unique<TOpenDialog>(this, TFileDialog::TableFiles());
  SalvaTabella = std::make_unique<TSaveDialog>(this, TFileDialog::TableFiles());

  Memo = new TMemo(this);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setAccessibleName(QStringLiteral("Testo"));
  Place(Memo, 185, 8, 500, 440);

  BtnApri = AddButton("BtnApri", QStringLiteral("&Apri..."), bkOK, 8, 8);
  BtnSalva = AddButton("BtnSalva", QStringLiteral("&Salva"), bkRetry, 96, 8);
  BtnOk = AddButton("BtnOk", QStringLiteral("&Ok"), bkAll, 8, 240);
  BtnAnnulla = AddButton("BtnAnnulla", QStringLiteral("Ann&ulla"), bkAbort, 96, 240);

  IgnoraMaiuscole = new TCheckBox(QStringLiteral("Ignora maiuscole"), this);
  IgnoraMaiuscole->setObjectName(QStringLiteral("IgnoraMaiuscole"));
  Place(IgnoraMaiuscole, 8, 190, 120, 17);

  StatusBar1 = new TStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  DockBottom(StatusBar1, 19);
  Progress = new ProgressIndicator(this);
  DockBottom(Progress, 19);

  Ricerca = new TStringGrid(this);
  Ricerca->setObjectName(QStringLiteral("Ricerca"));
  Place(Ricerca, 8, 100, 163, 86);
  Ricerca->SetDefaultColWidth(Scaled(70));
  Ricerca->SetDefaultRowHeight(Scaled(20));
  Ricerca->SetRowCount(4);
  Ricerca->setAccessibleName(QStringLiteral("Tabella delle sostituzioni"));
  CreateRicercaMenu();

  BtnChiudi = AddButton("BtnChiudi", QStringLiteral("&Chiudi"), bkClose, 8, 40);
  BtnCancella = AddButton("BtnCancella", QStringLiteral("Ca&ncella"), bkCancel, 96, 40);

  SetTabOrder({Memo, BtnApri, BtnSalva, BtnOk, BtnAnnulla, IgnoraMaiuscole, Ricerca, BtnChiudi,
               BtnCancella});
}

void TForm1::CreateRicercaMenu() {
  RicercaMenu = new QMenu(this);
  RicercaMenu->setObjectName(QStringLiteral("RicercaMenu"));
  RicercaMenu->setAccessibleName(QStringLiteral("Menu della tabella"));
  MenuApriTabella = RicercaMenu->addAction(QStringLiteral("&Apri tabella..."));
  MenuApriTabella->setObjectName(QStringLiteral("MenuApriTabella"));
  MenuSalvaTabella = RicercaMenu->addAction(QStringLiteral("&Salva tabella..."));
  MenuSalvaTabella->setObjectName(QStringLiteral("MenuSalvaTabella"));
  Ricerca->SetPopupMenu(RicercaMenu);
}

TBitBtn* TForm1::AddButton(const char* name, const QString& caption, TBitBtnKind kind, int left,
                           int top) {
  auto* button = new TBitBtn(this);
  button->setObjectName(QLatin1String(name));
  button->SetCaption(caption);
  button->SetKind(kind);
  Place(button, left, top, kButtonWidth, kButtonHeight);
  return button;
}

void TForm1::ConnectHandlers() {
  BtnApri->OnClick = [this] { BtnApriClick(); };
  BtnSalva->OnClick = [this] { BtnSalvaClick(); };
  BtnOk->OnClick = [this] { BtnOkClick(); };
  BtnAnnulla->OnClick = [this] { BtnAnnullaClick(); };
  BtnCancella->OnClick = [this] { BtnCancellaClick(); };
  // A file dropped from a file manager opens as one chosen with "&Apri..." does.
  OnDropFile = [this](const std::string& path) { OpenDocument(path); };
  // The buttons guard their handlers themselves; the grid's report arrives from inside Qt.
  Ricerca->OnSetEditText = [this](TStringGrid* sender, int col, int row, const std::string& value) {
    CallHandler([&] { RicercaSetEditText(sender, col, row, value); });
  };
  // The window guards the drop, as it does its own.
  Ricerca->OnDropFile = [this](const std::string& path) { OpenTable(path); };
  connect(RicercaMenu, &QMenu::aboutToShow, this,
          [this] { CallHandler([this] { RicercaMenuPopup(); }); });
  connect(MenuApriTabella, &QAction::triggered, this,
          [this] { CallHandler([this] { MenuApriTabellaClick(); }); });
  connect(MenuSalvaTabella, &QAction::triggered, this,
          [this] { CallHandler([this] { MenuSalvaTabellaClick(); }); });
}

void TForm1::ConnectPreview() {
  previewer_ = std::make_unique<PassPreviewer>();
  previewer_->setObjectName(QStringLiteral("Anteprima"));
  // Nor while a dialog or a box is open: the user is about to change what it would read, and
  // its thread and copy of the text would take memory from a file being opened.
  previewer_->Busy = [] {
    return LongWork::Running() || QApplication::activeModalWidget() != nullptr;
  };
  previewer_->MakeRequest = [this] { return PreviewRequestNow(); };
  previewer_->OnResult = [this](const PassPreview& preview) {
    CallHandler([&] { ShowPreview(preview); });
  };
  connect(Memo, &TMemo::textChanged, this, [this] { PreviewChanged(); });
  connect(IgnoraMaiuscole, &QCheckBox::toggled, this, [this] {
    ForgetPreviewFrom(1);
    PreviewChanged();
  });
}

void TForm1::PreviewChanged() {
  if (BtnOk->isEnabled()) previewer_->Restart();
}

std::optional<PreviewSource> TForm1::PreviewRequestNow() {
  if (!BtnOk->isEnabled()) return std::nullopt;
  SubstitutionTable table = ReadSubstitutionTable();
  if (std::all_of(table.begin(), table.end(),
                  [](const SubstitutionPair& pair) { return pair.FindText.empty(); })) {
    ClearPreview();
    return std::nullopt;
  }
  const Case match = IgnoraMaiuscole->Checked() ? Case::Ignore : Case::Exact;
  CompiledTable compiled =
      CompiledFor(std::move(table), PassDirection::Forward, match, ProcessCharacterSet());
  const long length = Memo->SendScintilla(TMemo::SCI_GETLENGTH);
  const long document = Memo->SendScintilla(TMemo::SCI_GETDOCPOINTER);
  const std::size_t text_length = Memo->TextLength();
  // Every change of the text restarts the preview; a text taken in whole (another document)
  // or of another length is not the one asked for either.
  auto copy = [this, length, document](std::size_t from, std::size_t to, std::string& out) {
    if (Memo->SendScintilla(TMemo::SCI_GETDOCPOINTER) != document ||
        Memo->SendScintilla(TMemo::SCI_GETLENGTH) != length) {
      return false;
    }
    Memo->AppendTextBytes(from, to, out);
    return true;
  };
  return PreviewSource{std::move(compiled), text_length, std::move(copy)};
}

void TForm1::ShowPreview(const PassPreview& preview) {
  for (int row = 1; row < Ricerca->RowCount(); ++row) {
    const auto index = static_cast<std::size_t>(row - 1);
    // A row added since the preview began waits for the next one.
    if (Ricerca->Cell(0, row).empty() || index >= preview.RowCounts.size()) {
      Ricerca->SetRowNote(row, {});
      continue;
    }
    const std::size_t would = preview.RowCounts[index];
    std::optional<std::size_t> last;
    if (index < last_pass_counts_.size()) last = last_pass_counts_[index];
    Ricerca->SetRowNote(row, {RowNoteText(would, last), would == 0});
  }
  Memo->SetMarks(preview.Ranges);
  const QString total = OkNoteText(preview);
  BtnOk->setToolTip(total);
  BtnOk->setAccessibleDescription(total);
}

void TForm1::ForgetPreviewFrom(int row) {
  // A row counts on what the rows before it leave, and the rows after it on what it leaves.
  for (; row < Ricerca->RowCount(); ++row) Ricerca->SetRowNote(row, {});
  Memo->ClearMarks();
  BtnOk->setToolTip(QString());
  BtnOk->setAccessibleDescription(QString());
}

void TForm1::ClearPreview() {
  Memo->ClearMarks();
  for (int row = 1; row < Ricerca->RowCount(); ++row) Ricerca->SetRowNote(row, {});
  BtnOk->setToolTip(QString());
  BtnOk->setAccessibleDescription(QString());
}

void TForm1::ApplyState(WindowState state) {
  const StateControls on = ControlsOf(state);
  Memo->setEnabled(on.memo);
  BtnSalva->setEnabled(on.file_commands);
  BtnCancella->setEnabled(on.file_commands);
  Ricerca->SetOptions(on.file_commands ? EditingGridOptions : DefaultGridOptions);
  IgnoraMaiuscole->setEnabled(on.file_commands);
  BtnOk->setEnabled(on.file_commands);
  BtnAnnulla->setEnabled(on.reverse);
  if (on.file_commands) {
    PreviewChanged();
  } else {
    previewer_->Drop();
    last_pass_counts_.clear();
    ClearPreview();
  }
}

void TForm1::FormCreate() {
  ApplyState(WindowState::NoFile);
  Ricerca->SetCell(0, 0, "Trova");
  Ricerca->SetCell(1, 0, "Sostituisci");
}

void TForm1::BtnApriClick() {
  if (!Apri->Execute()) return;
  OpenDocument(Apri->FileName());
}

// The order of the steps decides what a failure leaves behind: a failed load has
// already enabled the memo and changes nothing else.
void TForm1::OpenDocument(const std::string& path) {
  Memo->setEnabled(true);
  {
    const BusyCursor busy;
    LongWork work(*this, *Progress);
    work.Report(QStringLiteral("Apertura del file…"));
    // A copy: a change of locale while the file is read renews the process's set.
    const CharacterSet charset = ProcessCharacterSet();
    std::optional<DocumentFile> file;
    work.Run([&] { file.emplace(DocumentFile::Open(path)); });
    // The text goes straight from the file into the memo's new text, off the window's
    // thread, with room for LF breaks made CR LF in lines of 32 bytes and more.
    const auto size = static_cast<std::size_t>(file->Size());
    MemoDraft draft = Memo->StartDraft(size + size / 32);
    work.Run([&] {
      file->ReadText(charset, [&draft](std::string_view piece) {
        if (!draft.Append(piece)) throw EInvalidOperation(kTextExceedsMemoCapacity);
      });
      file.reset();  // the file is free as soon as it is read
    });
    // A text equal to the memo's leaves its caret, selection and view where they are.
    if (draft.Differs()) Memo->TakeDraft(std::move(draft));
  }
  StatusBar1->SetSimpleText(ShownPath(path));
  // "Ann&ulla" stays as it was: a pass of the table is offered back on the new text.
  ApplyState(BtnAnnulla->isEnabled() ? WindowState::FileLoadedReverseOn : WindowState::FileLoaded);
}

void TForm1::BtnSalvaClick() {
  if (!Salva->Execute()) return;
  const std::string path = Salva->FileName();
  {
    const BusyCursor busy;
    LongWork work(*this, *Progress);
    work.Report(QStringLiteral("Salvataggio del file…"));
    // The memo cannot change while the work holds the input.
    const std::string_view text = Memo->Text();
    work.Run([&] { SaveDocument(text, path); });
  }
  StatusBar1->SetSimpleText(ShownPath(path));
}

void TForm1::BtnCancellaClick() {
  FormCreate();
  Memo->SetText({});
  StatusBar1->SetSimpleText(QString());
}

void TForm1::RicercaSetEditText(TStringGrid* /*Sender*/, int /*ACol*/, int ARow,
                                const std::string& Value) {
  ForgetPreviewFrom(ARow);
  PreviewChanged();
  if (IsBlank(Value)) return;
  if (ARow == Ricerca->RowCount() - 1) Ricerca->SetRowCount(Ricerca->RowCount() + 1);
}

void TForm1::BtnOkClick() {
  RunPass(PassDirection::Forward, WindowState::FileLoadedReverseOn,
          QStringLiteral("Ho sostituito la stringa"));
}

void TForm1::BtnAnnullaClick() {
  RunPass(PassDirection::Reverse, WindowState::FileLoaded,
          QStringLiteral("Ho annullato la sostituzione"));
}

void TForm1::RicercaMenuPopup() {
  MenuApriTabella->setEnabled(HasOption(Ricerca->Options(), goEditing));
  bool holds_text = false;
  for (int row = 1; row < Ricerca->RowCount() && !holds_text; ++row)
    holds_text = !Ricerca->Cell(0, row).empty() || !Ricerca->Cell(1, row).empty();
  MenuSalvaTabella->setEnabled(holds_text);
}

void TForm1::MenuApriTabellaClick() {
  if (!ApriTabella->Execute()) return;
  OpenTable(ApriTabella->FileName());
}

void TForm1::MenuSalvaTabellaClick() {
  if (!SalvaTabella->Execute()) return;
  SaveTable(SalvaTabella->FileName());
}

// The reader checks the whole table before the grid changes, so a refused table leaves it
// whole. A table it takes is text in the program's character set without zero bytes, which
// every cell holds as it is.
void TForm1::OpenTable(const std::string& path) {
  const BusyCursor busy;
  SubstitutionTable table;
  try {
    table = ReadTableFile(path, ProcessCharacterSet());
  } catch (const TableError& error) {
    RefuseTable(error);
  }
  FillGrid(table);
}

void TForm1::FillGrid(const SubstitutionTable& table) {
  // The editor reports its text as it closes, which may add a row.
  Ricerca->HideEditor();
  const int pairs = static_cast<int>(table.size());
  Ricerca->SetRowCount(pairs + 2);
  for (int row = 1; row < Ricerca->RowCount(); ++row) {
    const bool loaded = row <= pairs;
    const auto index = static_cast<std::size_t>(row - 1);
    Ricerca->SetCell(0, row, loaded ? table[index].FindText : std::string());
    Ricerca->SetCell(1, row, loaded ? table[index].ReplaceText : std::string());
  }
  Ricerca->FocusCell(0, 1);
  PreviewChanged();
}

void TForm1::SaveTable(const std::string& path) const {
  const BusyCursor busy;
  try {
    SaveTableFile(ReadSubstitutionTable(), path, ProcessCharacterSet());
  } catch (const FileError& error) {
    ThrowSaveFailure(error, path);
  }
}

SubstitutionTable TForm1::ReadSubstitutionTable() const {
  SubstitutionTable table;
  table.reserve(static_cast<std::size_t>(Ricerca->RowCount() - 1));
  for (int row = 1; row < Ricerca->RowCount(); ++row)
    table.push_back({Ricerca->Cell(0, row), Ricerca->Cell(1, row)});
  return table;
}

CompiledTable TForm1::CompiledFor(SubstitutionTable table, PassDirection direction, Case match,
                                  const CharacterSet& charset) {
  std::optional<CompiledTable>& kept =
      compiled_tables_[direction == PassDirection::Forward ? 0 : 1];
  if (!kept || !kept->IsFor(table, direction, match, charset)) {
    kept.reset();  // its scans go before the new ones are built
    kept.emplace(std::move(table), direction, match, charset);
  }
  return *kept;
}

void TForm1::RunPass(PassDirection direction, WindowState state_on_change,
                     const QString& status_on_change) {
  // A preview under way or due is of the text before the pass.
  previewer_->Drop();
  Memo->ClearMarks();
  const Case match = IgnoraMaiuscole->Checked() ? Case::Ignore : Case::Exact;
  MemoPass pass;
  {
    const BusyCursor busy;
    LongWork work(*this, *Progress);
    connect(Memo, &TMemo::TextPieceAdded, &work, &LongWork::Breathe);
    // The grid already holds every keystroke, also of a cell still being edited.
    const CompiledTable table =
        CompiledFor(ReadSubstitutionTable(), direction, match, ProcessCharacterSet());
    pass = PassIntoMemo(*Memo, work, table,
                        [&work](const PassStep& step) { ReportPassStep(work, step); });
  }
  last_pass_counts_ = std::move(pass.RowCounts);
  PreviewChanged();
  if (pass.Changed) {
    ApplyState(state_on_change);
    StatusBar1->SetSimpleText(status_on_change);
  } else {
    MessageBeep(0);
    ShowMessageBox(QStringLiteral("Elemento non trovato"));
  }
}

}  // namespace mutatesto
