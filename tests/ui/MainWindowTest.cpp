// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as a user meets it: start state, layout, keys, focus, closing, growth.
#include <QApplication>
#include <QTest>
#include <QWindow>
#include <memory>
#include <string>

#include "TApplication.h"
#include "TBitBtn.h"
#include "TCheckBox.h"
#include "TInplaceEdit.h"
#include "TMemo.h"
#include "TStatusBar.h"
#include "TStringGrid.h"
#include "Unit1.h"

// Drives the real main window with key and mouse events and checks what a user would notice:
// enabled controls, places, captions, presses, focus and grid rows. Each test makes its own
// Window, whose buttons note their names in `presses`, so no test depends on another. Qt Test
// calls a slot ending in _data first to fill a table, then the slot of the same name once per row,
// which reads its columns with QFETCH. This declaration lets std::string be such a column, as the
// test of the growing grid needs.
Q_DECLARE_METATYPE(std::string)

namespace mutatesto {
namespace {

// Object names, used both to find the buttons and as the text noted for a press. Each must belong
// to a TBitBtn of the form, since the constructor below uses the found pointer unchecked.
const char* const kButtons[] = {"BtnApri",    "BtnSalva",  "BtnOk",
                                "BtnAnnulla", "BtnChiudi", "BtnCancella"};

// The real window after FormCreate, shown and active, with every button press noted
// instead of run (so that no dialog opens).
class Window {
 public:
  // The order matters: FormCreate brings the form to its start state, so the wanted state has to
  // be applied after it. The form is shown last, with its controls already switched.
  explicit Window(WindowState state = WindowState::NoFile) {
    form.FormCreate();
    for (const char* name : kButtons) {
      // The lambda keeps `this`, so a Window must stay where it was made: a copy or a move would
      // leave the buttons noting into the old one.
      Button(name)->OnClick = [this, name] { presses << QLatin1String(name); };
    }
    form.ApplyState(state);
    form.show();
    active = QTest::qWaitForWindowActive(&form);
  }

  // Gives null for a name that no TBitBtn of the form has.
  TBitBtn* Button(const char* name) { return form.findChild<TBitBtn*>(QLatin1String(name)); }

  // "window" for no focused control, "editor" for the grid's open cell editor.
  void FocusOn(const QString& target) {
    if (target == QLatin1String("window")) {
      if (QWidget* focus = form.focusWidget()) focus->clearFocus();
    } else if (target == QLatin1String("editor")) {
      form.Ricerca->setFocus();
      // F2 opens the editor only where the state allows editing; otherwise the focus stays on the
      // grid itself.
      Press(Qt::Key_F2);
    } else {
      form.findChild<QWidget*>(target)->setFocus();
    }
  }

  [[nodiscard]] QString Focus() const {
    QWidget* focus = form.focusWidget();
    if (focus == nullptr) return QStringLiteral("window");
    // Asked by type and before the object name, so the cell editor is told apart from the grid
    // that owns it.
    if (qobject_cast<TInplaceEdit*>(focus) != nullptr) return QStringLiteral("editor");
    return focus->objectName();
  }

  // A key as the keyboard gives it: to whatever has the focus.
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Sent to the window and not to a widget, so that the focus, the access keys and the default
    // and cancel buttons all have their usual say.
    QTest::keyClick(form.windowHandle(), static_cast<Qt::Key>(key), modifiers);
  }

  TForm1 form;
  // One entry for each OnClick call, in order. Closing by BtnChiudi adds none.
  QStringList presses;
  bool active = false;
};

// Names other than these two give NoFile, "NoFileMemoOn" included. The test that needs that state
// passes the enum value instead.
WindowState StateNamed(const QString& name) {
  if (name == QLatin1String("FileLoaded")) return WindowState::FileLoaded;
  if (name == QLatin1String("FileLoadedReverseOn")) return WindowState::FileLoadedReverseOn;
  return WindowState::NoFile;
}

// The columns of a walk of the focus: the window's state, the control that has the focus
// first, and the controls that the focus visits, one a press.
void FocusWalkColumns() {
  // The order and types here must match what FocusWalkRow streams, and the names what
  // CheckFocusWalk fetches.
  QTest::addColumn<QString>("state");
  QTest::addColumn<QString>("focus");
  QTest::addColumn<QStringList>("visited");
}

// A row of a walk of the focus.
void FocusWalkRow(const char* name, const char* state, const char* focus,
                  const QStringList& visited) {
  QTest::newRow(name) << state << focus << visited;
}

// Presses the key once for each visited control of the current row, from its state and
// focus, and checks where the focus goes each time and that no button was pressed.
void CheckFocusWalk(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // QFETCH reads the row of the test now running, so this works only when called from a test whose
  // _data slot used FocusWalkColumns. A failed check returns from this function alone, which is
  // why its callers do nothing after it.
  QFETCH(QString, state);
  QFETCH(QString, focus);
  QFETCH(QStringList, visited);
  Window window(StateNamed(state));
  window.FocusOn(focus);
  QStringList seen;
  // The list starts with the control reached by the first press, not with the one that had the
  // focus. From BtnApri with {Ricerca, BtnChiudi, BtnApri} there are three presses, and the third
  // shows the wrap back to the start.
  for (qsizetype i = 0; i < visited.size(); ++i) {
    window.Press(key, modifiers);
    seen << window.Focus();
  }
  QCOMPARE(seen, visited);
  QCOMPARE(window.presses, QStringList());
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. As the class with Q_OBJECT stands
// in a .cpp file, the .moc file has to be included at the end.
class MainWindowTest final : public QObject {
  Q_OBJECT

 private slots:
  void StartStateEnablesOnlyOpenCloseAndTheGrid() {
    Window window;
    QVERIFY(window.active);
    TForm1& form = window.form;

    // The memo comes first in the tab order but is disabled without a file, so the focus starts on
    // Apri.
    QCOMPARE(window.Focus(), QStringLiteral("BtnApri"));
    QVERIFY(form.BtnApri->isEnabled() && form.BtnChiudi->isEnabled());
    QVERIFY(form.Ricerca->isEnabled() && form.StatusBar1->isEnabled());
    for (QWidget* off :
         std::initializer_list<QWidget*>{form.Memo, form.BtnSalva, form.BtnCancella,
                                         form.IgnoraMaiuscole, form.BtnOk, form.BtnAnnulla}) {
      QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
    }
    QCOMPARE(form.Ricerca->Options(), DefaultGridOptions);
    // Row 0 holds the two headings, which leaves rows 1 to 3 for pairs. The tests of the growing
    // grid count on row 3 being the last.
    QCOMPARE(form.Ricerca->RowCount(), 4);
    QCOMPARE(form.Ricerca->Cell(0, 0), std::string("Trova"));
    QCOMPARE(form.Ricerca->Cell(1, 0), std::string("Sostituisci"));
    QCOMPARE(form.Ricerca->Cell(0, 1), std::string());
    QCOMPARE(std::string(form.Memo->Text()), std::string());
    QCOMPARE(form.StatusBar1->SimpleText(), QString());
    QVERIFY(!form.IgnoraMaiuscole->Checked());
  }

  void EachStateSwitchesItsControls_data() {
    // The state travels as an int and is cast back to the enum in the test.
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("enabled");  // Memo, Salva, Cancella, IgnoraMaiuscole, Ok, Annulla
    QTest::addColumn<bool>("editing");
    QTest::newRow("NoFile") << int(WindowState::NoFile) << "000000" << false;
    QTest::newRow("NoFileMemoOn") << int(WindowState::NoFileMemoOn) << "100000" << false;
    QTest::newRow("FileLoaded") << int(WindowState::FileLoaded) << "111110" << true;
    QTest::newRow("FileLoadedReverseOn")
        << int(WindowState::FileLoadedReverseOn) << "111111" << true;
  }
  void EachStateSwitchesItsControls() {
    QFETCH(int, state);
    QFETCH(QString, enabled);
    QFETCH(bool, editing);
    // Starts with all six controls and the editing on, so the rows for the lesser states pass only
    // if ApplyState really switches things off. From the start state, a "000000" row would pass
    // even if it did nothing.
    Window window(WindowState::FileLoadedReverseOn);
    TForm1& form = window.form;

    form.ApplyState(static_cast<WindowState>(state));

    QString seen;
    for (const QWidget* control :
         std::initializer_list<const QWidget*>{form.Memo, form.BtnSalva, form.BtnCancella,
                                               form.IgnoraMaiuscole, form.BtnOk, form.BtnAnnulla}) {
      // Builds the string in the order given beside the "enabled" column; the list and the column
      // must change together.
      seen += control->isEnabled() ? '1' : '0';
    }
    QCOMPARE(seen, enabled);
    QCOMPARE(form.Ricerca->Options(), editing ? EditingGridOptions : DefaultGridOptions);
    window.FocusOn(QStringLiteral("editor"));  // F2 on the grid
    // Checks the effect of the options and not just their value: the same F2 must open the editor
    // with editing on and do nothing with it off.
    QCOMPARE(form.Ricerca->EditorMode(), editing);
  }

  void WindowHasItsCaptionSizeAndPlace() {
    Window window;
    TForm1& form = window.form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Mutatesto"));
    QCOMPARE(form.size(), QSize(form.Scaled(688), form.Scaled(472)));
    // Equal smallest and largest sizes mean that the user cannot resize the window, in line with
    // the missing maximize button below.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    // Unlike the size, the place is in plain pixels and does not go through Scaled.
    QCOMPARE(form.pos(), QPoint(56, 53));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!QApplication::windowIcon().isNull());
  }

  void ComponentsFollowTheLayout_data() {
    QTest::addColumn<QString>("name");
    // Design units, before scaling. An empty caption in a row means that the control has none to
    // check.
    QTest::addColumn<QRect>("design");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Memo") << "Memo" << QRect(185, 8, 500, 440) << "";
    QTest::newRow("BtnApri") << "BtnApri" << QRect(8, 8, 75, 25) << "&Apri...";
    QTest::newRow("BtnSalva") << "BtnSalva" << QRect(96, 8, 75, 25) << "&Salva";
    QTest::newRow("BtnOk") << "BtnOk" << QRect(8, 240, 75, 25) << "&Ok";
    QTest::newRow("BtnAnnulla") << "BtnAnnulla" << QRect(96, 240, 75, 25) << "Ann&ulla";
    QTest::newRow("IgnoraMaiuscole")
        << "IgnoraMaiuscole" << QRect(8, 190, 120, 17) << "Ignora maiuscole";
    // Ends at 453 + 19 = 472 and is 688 wide, the design height and width of the whole window.
    QTest::newRow("StatusBar1") << "StatusBar1" << QRect(0, 453, 688, 19) << "";
    QTest::newRow("Ricerca") << "Ricerca" << QRect(8, 100, 163, 86) << "";
    QTest::newRow("BtnChiudi") << "BtnChiudi" << QRect(8, 40, 75, 25) << "&Chiudi";
    QTest::newRow("BtnCancella") << "BtnCancella" << QRect(96, 40, 75, 25) << "Ca&ncella";
  }
  void ComponentsFollowTheLayout() {
    QFETCH(QString, name);
    QFETCH(QRect, design);
    QFETCH(QString, caption);
    Window window;
    TForm1& form = window.form;
    auto* control = form.findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    // Left, top, width and height are each scaled on their own. Scaling the right or bottom edge
    // instead could differ by a pixel from rounding.
    QCOMPARE(control->geometry(), QRect(form.Scaled(design.x()), form.Scaled(design.y()),
                                        form.Scaled(design.width()), form.Scaled(design.height())));
    // Only buttons and the check box have their captions compared; for the memo, the grid and the
    // status bar the test ends with the geometry.
    if (auto* button = qobject_cast<TBitBtn*>(control)) {
      QCOMPARE(button->Caption(), caption);
      QVERIFY(!button->icon().isNull());
    } else if (auto* box = qobject_cast<TCheckBox*>(control)) {
      QCOMPARE(box->text(), caption);
    }
  }

  // These roles explain the key table below: Enter goes to Apri and Esc to Cancella when the
  // focused control does not use the key itself.
  void ButtonKindsGiveTheKeyRoles() {
    Window window;
    QCOMPARE(window.form.DefaultButton(), window.form.BtnApri);
    QCOMPARE(window.form.CancelButton(), window.form.BtnCancella);
    QCOMPARE(window.form.BtnChiudi->Kind(), bkClose);
  }

  void KeysPressButtons_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<QString>("focus_after");
    const int none = Qt::NoModifier;
    const int alt = Qt::AltModifier;
    const int shift = Qt::ShiftModifier;
    const int ctrl = Qt::ControlModifier;
    // The members stand in the order of the columns. `pressed` is the noted names joined by
    // commas, so "" means that no button was pressed.
    struct Keys {
      const char* state;
      const char* focus;
      int key;
      int modifiers;
      const char* pressed;
      const char* focus_after;
    };
    struct Row {
      const char* name;
      Keys keys;
    };
    // The focused control has first claim on a key. A button takes Enter for itself, the memo and
    // the cell editor keep Enter, Esc and plain letters, and what is left goes to the default
    // button, the cancel button or the access keys. So "a" presses Apri from the grid with editing
    // off, while "o" with editing on is typed into a cell. With Alt, an access key works even from
    // the memo or the editor. No row presses Chiudi, because that closes the window; it has its
    // own test further down.
    const Row rows[] = {
        {"Enter on Apri at start presses Apri",
         {"NoFile", "BtnApri", Qt::Key_Return, none, "BtnApri", "BtnApri"}},
        {"Space on Apri at start presses Apri",
         {"NoFile", "BtnApri", Qt::Key_Space, none, "BtnApri", "BtnApri"}},
        {"Esc at start presses nothing, Cancella being disabled",
         {"NoFile", "BtnApri", Qt::Key_Escape, none, "", "BtnApri"}},
        {"Enter in the memo presses nothing",
         {"FileLoaded", "Memo", Qt::Key_Return, none, "", "Memo"}},
        {"Esc in the memo presses nothing, also with Cancella enabled",
         {"FileLoaded", "Memo", Qt::Key_Escape, none, "", "Memo"}},
        {"Enter on a button presses that button",
         {"FileLoaded", "BtnSalva", Qt::Key_Return, none, "BtnSalva", "BtnSalva"}},
        {"Esc on a button presses Cancella",
         {"FileLoaded", "BtnOk", Qt::Key_Escape, none, "BtnCancella", "BtnOk"}},
        {"Enter on the check box presses Apri",
         {"FileLoaded", "IgnoraMaiuscole", Qt::Key_Return, none, "BtnApri", "IgnoraMaiuscole"}},
        {"Esc on the check box presses Cancella",
         {"FileLoaded", "IgnoraMaiuscole", Qt::Key_Escape, none, "BtnCancella", "IgnoraMaiuscole"}},
        {"Enter on the grid with editing off presses Apri",
         {"NoFile", "Ricerca", Qt::Key_Return, none, "BtnApri", "Ricerca"}},
        {"Esc on the grid with editing off presses nothing",
         {"NoFile", "Ricerca", Qt::Key_Escape, none, "", "Ricerca"}},
        {"Enter on the grid with editing on opens the editor, presses nothing",
         {"FileLoaded", "Ricerca", Qt::Key_Return, none, "", "editor"}},
        {"Esc on the grid with editing on presses Cancella",
         {"FileLoaded", "Ricerca", Qt::Key_Escape, none, "BtnCancella", "Ricerca"}},
        {"Enter in the cell editor closes it, presses nothing",
         {"FileLoaded", "editor", Qt::Key_Return, none, "", "Ricerca"}},
        {"Esc in the cell editor presses nothing",
         {"FileLoaded", "editor", Qt::Key_Escape, none, "", "editor"}},
        {"Enter with no focused control presses Apri",
         {"NoFile", "window", Qt::Key_Return, none, "BtnApri", "window"}},
        {"Esc with no focused control presses Cancella",
         {"FileLoaded", "window", Qt::Key_Escape, none, "BtnCancella", "window"}},
        {"keypad Enter is Enter",
         {"NoFile", "BtnApri", Qt::Key_Enter, Qt::KeypadModifier, "BtnApri", "BtnApri"}},
        {"Shift+Enter presses no button",
         {"FileLoaded", "BtnSalva", Qt::Key_Return, shift, "", "BtnSalva"}},
        {"Ctrl+Enter with no focused control presses no button",
         {"NoFile", "window", Qt::Key_Return, ctrl, "", "window"}},
        {"Alt+A in the memo presses Apri and leaves the focus there",
         {"FileLoaded", "Memo", Qt::Key_A, alt, "BtnApri", "Memo"}},
        {"a alone in the memo is typed, no button pressed",
         {"FileLoaded", "Memo", Qt::Key_A, none, "", "Memo"}},
        {"s on a button presses Salva, the focus stays",
         {"FileLoaded", "BtnApri", Qt::Key_S, none, "BtnSalva", "BtnApri"}},
        {"upper-case S presses Salva as well",
         {"FileLoaded", "BtnApri", Qt::Key_S, shift, "BtnSalva", "BtnApri"}},
        {"Alt+S while Salva is disabled presses nothing",
         {"NoFile", "BtnApri", Qt::Key_S, alt, "", "BtnApri"}},
        {"n on the check box presses Cancella",
         {"FileLoaded", "IgnoraMaiuscole", Qt::Key_N, none, "BtnCancella", "IgnoraMaiuscole"}},
        {"u presses Annulla while it is enabled",
         {"FileLoadedReverseOn", "BtnOk", Qt::Key_U, none, "BtnAnnulla", "BtnOk"}},
        {"u presses nothing while Annulla is disabled",
         {"FileLoaded", "BtnOk", Qt::Key_U, none, "", "BtnOk"}},
        {"a on the grid with editing off presses Apri",
         {"NoFile", "Ricerca", Qt::Key_A, none, "BtnApri", "Ricerca"}},
        {"o on the grid with editing on is typed into a cell",
         {"FileLoaded", "Ricerca", Qt::Key_O, none, "", "editor"}},
        {"Alt+O in the cell editor presses Ok",
         {"FileLoaded", "editor", Qt::Key_O, alt, "BtnOk", "editor"}},
        {"o with no focused control presses Ok",
         {"FileLoaded", "window", Qt::Key_O, none, "BtnOk", "window"}},
        {"a letter that is no access key presses nothing",
         {"FileLoaded", "BtnApri", Qt::Key_Z, none, "", "BtnApri"}},
        {"Ctrl+Esc presses no button", {"FileLoaded", "BtnOk", Qt::Key_Escape, ctrl, "", "BtnOk"}},
        {"o in the cell editor is typed", {"FileLoaded", "editor", Qt::Key_O, none, "", "editor"}},
        {"Ctrl+A in the memo presses nothing", {"FileLoaded", "Memo", Qt::Key_A, ctrl, "", "Memo"}},
    };
    for (const Row& row : rows) {
      const Keys& k = row.keys;
      // Streamed in the order of the addColumn calls above; a new column needs its value at the
      // same place here.
      QTest::newRow(row.name) << k.state << k.focus << k.key << k.modifiers << k.pressed
                              << k.focus_after;
    }
  }
  void KeysPressButtons() {
    QFETCH(QString, state);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, pressed);
    QFETCH(QString, focus_after);
    Window window(StateNamed(state));
    window.FocusOn(focus);
    // Makes sure that the row starts where it says. A disabled control does not take the focus and
    // F2 may open no editor, and the key would then be tried on the wrong control.
    QCOMPARE(window.Focus(), focus);

    window.Press(key, Qt::KeyboardModifiers(modifiers));

    // The whole list is compared, so a key that presses its button twice fails as well:
    // "BtnOk,BtnOk" is not "BtnOk".
    QCOMPARE(window.presses.join(u','), pressed);
    // An access key or Esc presses a button without moving the focus to it, so in many rows the
    // focus differs from the button pressed.
    QCOMPARE(window.Focus(), focus_after);
    QVERIFY(window.form.isVisible());
  }

  // Follows one text through the keys: A gives "a", Return adds "\r\n", Esc and Alt+B add nothing,
  // as B is no button's access key, and B gives "a\r\nb". Tab then leaves the memo for the next
  // control instead of adding a tab character.
  void KeysTakenByTheMemoEditItsText() {
    Window window(WindowState::FileLoaded);
    window.FocusOn(QStringLiteral("Memo"));
    window.Press(Qt::Key_A);
    window.Press(Qt::Key_Return);
    window.Press(Qt::Key_Escape);
    window.Press(Qt::Key_B, Qt::AltModifier);
    window.Press(Qt::Key_B);
    window.Press(Qt::Key_Tab);
    QCOMPARE(std::string(window.form.Memo->Text()), std::string("a\r\nb"));
    QCOMPARE(window.presses, QStringList());
    QCOMPARE(window.Focus(), QStringLiteral("BtnApri"));
  }

  void SpaceTogglesTheCheckBox() {
    Window window(WindowState::FileLoaded);
    window.FocusOn(QStringLiteral("IgnoraMaiuscole"));
    window.Press(Qt::Key_Space);
    QVERIFY(window.form.IgnoraMaiuscole->Checked());
    window.Press(Qt::Key_Space);
    QVERIFY(!window.form.IgnoraMaiuscole->Checked());
    // Space belongs to the check box itself, unlike Enter, which presses Apri from there.
    QCOMPARE(window.presses, QStringList());
  }

  // The full order is Memo, Apri, Salva, Ok, Annulla, IgnoraMaiuscole, Ricerca, Chiudi, Cancella.
  // Each row walks the part of it that its state leaves enabled.
  void TabVisitsEnabledControlsInOrderAndWraps_data() {
    FocusWalkColumns();
    FocusWalkRow("at start: Apri, grid, Chiudi", "NoFile", "BtnApri",
                 {"Ricerca", "BtnChiudi", "BtnApri"});
    // Eight presses from the memo come back to the memo, with IgnoraMaiuscole straight after Ok
    // because Annulla is off.
    FocusWalkRow("with a file, Annulla disabled is skipped", "FileLoaded", "Memo",
                 {"BtnApri", "BtnSalva", "BtnOk", "IgnoraMaiuscole", "Ricerca", "BtnChiudi",
                  "BtnCancella", "Memo"});
    FocusWalkRow("with Annulla enabled", "FileLoadedReverseOn", "BtnOk",
                 {"BtnAnnulla", "IgnoraMaiuscole"});
    FocusWalkRow("from no control to the first tab stop", "FileLoaded", "window", {"Memo"});
    // The editor counts as its grid's place in the order, so Tab goes to the control after Ricerca
    // and not to another cell.
    FocusWalkRow("out of the cell editor to the next control", "FileLoaded", "editor",
                 {"BtnChiudi"});
  }
  void TabVisitsEnabledControlsInOrderAndWraps() { CheckFocusWalk(Qt::Key_Tab); }

  // The same order read backwards. The row for the cell editor ends on IgnoraMaiuscole, the
  // control before the grid.
  void ShiftTabGoesBackwardsAndWraps_data() {
    FocusWalkColumns();
    FocusWalkRow("at start: from Apri back to Chiudi", "NoFile", "BtnApri",
                 {"BtnChiudi", "Ricerca", "BtnApri"});
    FocusWalkRow("from the memo back to Cancella", "FileLoaded", "Memo",
                 {"BtnCancella", "BtnChiudi"});
    FocusWalkRow("from no control to the last tab stop", "FileLoaded", "window", {"BtnCancella"});
    FocusWalkRow("out of the cell editor to the previous control", "FileLoaded", "editor",
                 {"IgnoraMaiuscole"});
  }
  // Qt reports Shift+Tab as Key_Backtab with Shift held, so that is what is sent.
  void ShiftTabGoesBackwardsAndWraps() { CheckFocusWalk(Qt::Key_Backtab, Qt::ShiftModifier); }

  void DisablingTheFocusedControlLeavesTheFocusWithTheWindow() {
    Window window(WindowState::FileLoaded);
    window.FocusOn(QStringLiteral("BtnCancella"));
    QCOMPARE(window.form.ActiveButton(), window.form.BtnCancella);

    // A second FormCreate brings back the start state and so disables the focused Cancella. The
    // noting handlers stay in place, as the press checked below shows.
    window.form.FormCreate();

    QCOMPARE(window.Focus(), QStringLiteral("window"));
    // With no button focused, the active button is the default one again, and Enter has to reach
    // it although no control has the focus.
    QCOMPARE(window.form.ActiveButton(), window.form.BtnApri);
    window.Press(Qt::Key_Return);
    QCOMPARE(window.presses, QStringList{"BtnApri"});
    // With no focused control Tab starts from the first stop; the memo is disabled, so that is
    // Apri.
    window.Press(Qt::Key_Tab);
    QCOMPARE(window.Focus(), QStringLiteral("BtnApri"));
  }

  // The active button is the focused one, or the default button when the focus is on something
  // else. The drawing must follow it both ways, so that the marked button is the one that Enter is
  // meant for.
  void ActiveButtonIsDrawnAsTheDefault() {
    Window window(WindowState::FileLoaded);
    window.FocusOn(QStringLiteral("BtnSalva"));
    QVERIFY(window.form.BtnSalva->isDefault());
    QVERIFY(!window.form.BtnApri->isDefault());
    window.FocusOn(QStringLiteral("Memo"));
    QVERIFY(window.form.BtnApri->isDefault());
    QVERIFY(!window.form.BtnSalva->isDefault());
  }

  void ChiudiClosesTheWindowWithoutItsHandler_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // The casts are needed because a streamed value must have exactly the type of its column, and
    // the key and the modifiers are enums.
    QTest::newRow("Space on Chiudi") << "NoFile"
                                     << "BtnChiudi" << int(Qt::Key_Space) << int(Qt::NoModifier);
    QTest::newRow("Enter on Chiudi") << "NoFile"
                                     << "BtnChiudi" << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("c on a button") << "NoFile"
                                   << "BtnApri" << int(Qt::Key_C) << int(Qt::NoModifier);
    // In the memo a plain c would be typed, so only Alt+C can reach the button from there.
    QTest::newRow("Alt+C in the memo with unsaved text")
        << "FileLoaded"
        << "Memo" << int(Qt::Key_C) << int(Qt::AltModifier);
  }
  void ChiudiClosesTheWindowWithoutItsHandler() {
    QFETCH(QString, state);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Window window(StateNamed(state));
    // Text is put into the memo in every row, so each also shows that the window closes with text
    // still in it.
    window.form.Memo->SetText("non salvato");
    window.FocusOn(focus);

    window.Press(key, Qt::KeyboardModifiers(modifiers));

    QVERIFY(!window.form.isVisible());
    // Chiudi has a noting handler like the other buttons, so an empty list proves that closing
    // does not go through OnClick.
    QCOMPARE(window.presses, QStringList());
  }

  void ClickOnChiudiClosesTheWindow() {
    Window window;
    QTest::mouseClick(window.form.BtnChiudi, Qt::LeftButton);
    QVERIFY(!window.form.isVisible());
  }

  // A mouse click moves the focus to the button, while an access key leaves it where it was, as
  // the key table shows.
  void ClickOnAButtonGivesItTheFocusAndPressesIt() {
    Window window(WindowState::FileLoaded);
    window.FocusOn(QStringLiteral("Memo"));
    QTest::mouseClick(window.form.BtnOk, Qt::LeftButton);
    QCOMPARE(window.presses, QStringList{"BtnOk"});
    QCOMPARE(window.Focus(), QStringLiteral("BtnOk"));
  }

  // The grid starts with 4 rows, so row 3 is the last and 5 means that one was added. Spaces,
  // tabs, line breaks and control characters count as blank.
  void NonBlankTextInTheLastRowAddsARow_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<std::string>("value");
    QTest::addColumn<int>("rows");
    QTest::newRow("a letter in the last row") << 0 << 3 << std::string("a") << 5;
    QTest::newRow("the replacement column counts too") << 1 << 3 << std::string("x") << 5;
    QTest::newRow("spaces around a letter") << 0 << 3 << std::string("  a  ") << 5;
    // Byte 160 is above the plain space and counts as text, though it looks empty on screen.
    QTest::newRow("a non-breaking space byte (160)") << 0 << 3 << std::string("\xa0") << 5;
    QTest::newRow("spaces only") << 0 << 3 << std::string("   ") << 4;
    QTest::newRow("tab and line break only") << 1 << 3 << std::string("\t\r\n") << 4;
    QTest::newRow("control characters only") << 0 << 3 << std::string("\x01\x1f ") << 4;
    QTest::newRow("empty text") << 0 << 3 << std::string() << 4;
    QTest::newRow("a row that is not the last") << 0 << 2 << std::string("a") << 4;
  }
  void NonBlankTextInTheLastRowAddsARow() {
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(std::string, value);
    QFETCH(int, rows);
    Window window(WindowState::FileLoaded);
    // Calls the handler directly with the cell and its text, so control characters that could not
    // be typed can be tried too.
    window.form.Ricerca->OnSetEditText(window.form.Ricerca, col, row, value);
    QCOMPARE(window.form.Ricerca->RowCount(), rows);
  }

  // The first letter opens the editor on row 3 and adds row 4. Row 3 is then no longer the last,
  // so the second letter adds nothing; without that, each key typed would add a row.
  void TypingInTheLastRowGrowsTheGridOnce() {
    Window window(WindowState::FileLoaded);
    window.FocusOn(QStringLiteral("Ricerca"));
    window.Press(Qt::Key_End, Qt::ControlModifier);  // column 1 of the last row
    window.Press(Qt::Key_A);
    QCOMPARE(window.form.Ricerca->RowCount(), 5);
    window.Press(Qt::Key_B);
    QCOMPARE(window.form.Ricerca->RowCount(), 5);
    // Read while the editor is still open: the typed text reaches the cell with each key, not only
    // when Enter ends the editing. Adding the row must not close the editor or lose the text.
    QCOMPARE(window.form.Ricerca->Cell(1, 3), std::string("ab"));
    QCOMPARE(window.Focus(), QStringLiteral("editor"));
  }

  void StatusBarKeepsItsOwnFontAndTakesNoFocus() {
    Window window;
    TStatusBar* bar = window.form.StatusBar1;
    bar->SetSimpleText(QStringLiteral("/tmp/testo.txt"));
    QCOMPARE(bar->SimpleText(), QStringLiteral("/tmp/testo.txt"));
    // Compared with the font Qt gives to status bars in general, so the test does not depend on
    // the platform's choice of font.
    QCOMPARE(bar->font(), QApplication::font("QStatusBar"));
    QCOMPARE(bar->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(bar, Qt::LeftButton);
    QCOMPARE(window.Focus(), QStringLiteral("BtnApri"));
  }
};

}  // namespace mutatesto

// The application object has to exist before any widget is made, so it comes first. Qt Test gets
// the same arguments, which allows running single tests by name, and its result is the exit code,
// zero when all pass.
int main(int argc, char* argv[]) {
  mutatesto::TApplication application(argc, argv);
  mutatesto::MainWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"
