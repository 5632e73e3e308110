// SPDX-License-Identifier: GPL-3.0-or-later
// The open and save dialogs of the window, answered as a user would: what they offer, what
// they remember and propose, and what they return.
#include <QDir>
#include <QTest>

#include "FileDialogDriver.h"
#include "LiveWindow.h"
#include "ModalBoxes.h"
#include "TApplication.h"
#include "TBitBtn.h"
#include "TFileDialog.h"
#include "TMemo.h"
#include "Unit1.h"

namespace mutatesto {
namespace {

using test::FileDialogAnswer;
using test::LiveWindow;
using test::SeenFileDialog;

// The two texts must match the dialogs' entries to the letter, since they are compared with the
// whole entry text. Their order in the box gives the numbers used below: 1 is Solo testo and 2 is
// Tutti i files, both for FilterIndex() and for filter_entry.
const QString kTextOnly = QStringLiteral("Solo testo (*.txt)");
const QString kAllFiles = QStringLiteral("Tutti i files (*.*)");

// FileName() returns bytes in a std::string, so an expected path goes through the same encoding Qt
// uses for file names. Comparing bytes also covers names with letters beyond ASCII, such as the
// accented one in a row below.
std::string Bytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Any name other than "Apri" counts as the save dialog, here and in the two helpers below, so a
// misspelt name in a table row would quietly test Salva.
bool IsApri(const QString& dialog) { return dialog == QLatin1String("Apri"); }

// The reference belongs to the form, so it must not outlive the LiveWindow that holds it.
TFileDialog& DialogNamed(TForm1& form, const QString& dialog) {
  if (IsApri(dialog)) return *form.Apri;
  return *form.Salva;
}

TBitBtn* ButtonOf(TForm1& form, const QString& dialog) {
  return IsApri(dialog) ? form.BtnApri : form.BtnSalva;
}

// A window with a.txt loaded, so that both dialogs can be opened.
void LoadFirstFile(LiveWindow& window) {
  // The load itself goes through the open dialog. It therefore adds one entry to Seen() and leaves
  // Apri remembering a.txt with entry 1, which the counts and expected values below rely on.
  window.Open(window.WriteFile(QStringLiteral("a.txt"), "uno due\r\n"));
}

}  // namespace

// Each test queues its answers first, then clicks a button, and then reads what the driver noted
// in Seen() and what the form's dialog remembers. Each test function builds its own LiveWindow, so
// nothing remembered passes from one row to the next. Qt Test pairs a function with its table by
// name: the table's name is the function's name plus _data.
class FileDialogTest final : public QObject {
  Q_OBJECT

 private slots:
  void DialogsOfferTheirSettings_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    // The title is looked up in Qt's own translation context, so the row holds in whatever
    // language Qt shows its dialogs.
    QTest::newRow("Apri") << "Apri" << int(QFileDialog::AcceptOpen)
                          << QCoreApplication::translate("QFileDialog", "Open");
    QTest::newRow("Salva") << "Salva" << int(QFileDialog::AcceptSave)
                           << QCoreApplication::translate("QFileDialog", "Save As");
  }
  void DialogsOfferTheirSettings() {
    QFETCH(QString, dialog);
    QFETCH(int, mode);
    QFETCH(QString, title);
    LiveWindow window;
    // Only the Salva row loads a file, because saving needs one. The Apri row sees a window in
    // which no dialog has been used yet.
    if (!IsApri(dialog)) LoadFirstFile(window);
    // Counted after the optional load, which already used one dialog: 0 for Apri, 1 for Salva.
    const std::size_t before = window.dialogs.Seen().size();
    // In the Salva row a file has just been opened, so an empty name here also shows that opening
    // does not feed the save dialog's memory.
    QCOMPARE(DialogNamed(window.form, dialog).FileName(), std::string());
    QCOMPARE(DialogNamed(window.form, dialog).FilterIndex(), 1);

    // The answer has to be queued before the click, because the driver answers the dialog while it
    // is open and the dialog is already over when the click returns.
    window.dialogs.ThenCancel();
    window.Click(ButtonOf(window.form, dialog));

    QCOMPARE(window.dialogs.Seen().size(), before + 1);
    const SeenFileDialog& seen = window.dialogs.Seen().back();
    // The other fields are noted before the driver waits for activation. This one shows that the
    // wait ended because the dialog became active and not because time ran out.
    QVERIFY(seen.became_active);
    QCOMPARE(int(seen.accept_mode), mode);
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.filters, QStringList({kTextOnly, kAllFiles}));
    QCOMPARE(seen.selected_filter, kTextOnly);
    QCOMPARE(seen.default_suffix, QStringLiteral("txt"));
    QCOMPARE(seen.proposed_name, QString());
    // The dialog must not ask before replacing a file; SavingOverAnExistingFileAsksNothing checks
    // the effect.
    QVERIFY(!seen.confirms_overwrite);
    QVERIFY(seen.application_modal);
    QVERIFY(seen.child_of_window);
  }

  // Each dialog proposes its own last confirmed path and entry; the save dialog never
  // proposes the file that was opened.
  void ConfirmedNameAndEntryAreProposedNextTimePerDialog() {
    LiveWindow window;
    const QString opened = window.WriteFile(QStringLiteral("a.txt"), "uno due\r\n");
    // The save goes into a folder of its own, so that a path or folder mixed up between the two
    // dialogs would show in the comparisons below.
    QVERIFY(QDir(window.folder.path()).mkdir(QStringLiteral("uscita")));
    const QString saved = window.Path(QStringLiteral("uscita/salvato.txt"));

    FileDialogAnswer all_files = FileDialogAnswer::Type(opened);
    // The driver chooses the entry before it types the name, so the name is confirmed with Tutti i
    // files in force.
    all_files.filter_entry = 2;
    window.dialogs.Then(all_files);
    window.Click(window.form.BtnApri);
    QCOMPARE(window.form.Apri->FileName(), Bytes(opened));
    QCOMPARE(window.form.Apri->FilterIndex(), 2);

    window.Save(saved);
    // This reference points into the vector to which the driver appends each dialog. The next
    // dialog may move the vector's contents, so everything needed from it is read before another
    // one opens; the same holds for the references below.
    const SeenFileDialog& first_save = window.dialogs.Seen().back();
    QCOMPARE(first_save.proposed_name, QString());
    QCOMPARE(first_save.selected_filter, kTextOnly);
    QCOMPARE(window.form.Salva->FileName(), Bytes(saved));
    QCOMPARE(window.form.Salva->FilterIndex(), 1);
    // The save must leave the open dialog's name alone, just as the open left the save dialog's
    // name empty.
    QCOMPARE(window.form.Apri->FileName(), Bytes(opened));

    // Cancelling lets the test look at the proposals without changing them, because a cancelled
    // dialog remembers nothing new.
    window.dialogs.ThenCancel();
    window.Click(window.form.BtnApri);
    const SeenFileDialog& second_open = window.dialogs.Seen().back();
    QCOMPARE(second_open.folder, window.folder.path());
    QCOMPARE(second_open.proposed_name, QStringLiteral("a.txt"));
    QCOMPARE(second_open.selected_filter, kAllFiles);

    window.dialogs.ThenCancel();
    window.Click(window.form.BtnSalva);
    const SeenFileDialog& second_save = window.dialogs.Seen().back();
    QCOMPARE(second_save.folder, window.Path(QStringLiteral("uscita")));
    QCOMPARE(second_save.proposed_name, QStringLiteral("salvato.txt"));
    QCOMPARE(second_save.selected_filter, kTextOnly);
    // Every queued answer was used, so each click above really opened a dialog. An answer left
    // over would mean that one did not.
    QCOMPARE(window.dialogs.Pending(), std::size_t(0));
    QCOMPARE(window.BoxTexts(), QStringList());
  }

  void CancellaKeepsWhatTheDialogsRemember() {
    LiveWindow window;
    FileDialogAnswer all_files =
        FileDialogAnswer::Type(window.WriteFile(QStringLiteral("a.txt"), "uno due\r\n"));
    all_files.filter_entry = 2;
    window.dialogs.Then(all_files);
    window.Click(window.form.BtnApri);
    window.Save(window.Path(QStringLiteral("salvato.txt")));

    // Closes the file but not the dialogs' memory: the state goes back to NoFile, while names and
    // entries must survive.
    window.Click(window.form.BtnCancella);
    QCOMPARE(test::WindowStateOf(window.form), QStringLiteral("NoFile"));
    // A file has to be loaded again before Salva can be opened. This open also serves as the look
    // at what Apri proposes.
    window.dialogs.ThenType(window.WriteFile(QStringLiteral("b.txt"), "tre\r\n"));
    window.Click(window.form.BtnApri);
    window.dialogs.ThenCancel();
    window.Click(window.form.BtnSalva);

    const std::vector<SeenFileDialog>& seen = window.dialogs.Seen();
    // The four dialogs in order are: 0 opens a.txt, 1 saves salvato.txt, 2 opens b.txt, 3 is the
    // cancelled save.
    QCOMPARE(seen.size(), std::size_t(4));
    // Noted when the dialog appeared, before b.txt was typed, so it still shows the name from
    // before the Cancella click.
    QCOMPARE(seen[2].proposed_name, QStringLiteral("a.txt"));
    QCOMPARE(seen[2].selected_filter, kAllFiles);
    QCOMPARE(seen[3].proposed_name, QStringLiteral("salvato.txt"));
    QCOMPARE(seen[3].selected_filter, kTextOnly);
  }

  // Whatever the user did inside a dialog that ends without a file is forgotten.
  void DialogEndedWithoutAFileChangesNothing_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("folder_typed");
    QTest::newRow("Apri: Esc after choosing the other entry and typing a name") << "Apri" << false;
    QTest::newRow("Salva: Esc after choosing the other entry and typing a name")
        << "Salva" << false;
    // Enter on a folder's name moves the dialog into that folder and leaves it open. The driver
    // then finds it still visible and rejects it.
    QTest::newRow("Apri: a folder's name opens the folder, then Esc") << "Apri" << true;
    QTest::newRow("Salva: a folder's name opens the folder, then Esc") << "Salva" << true;
  }
  void DialogEndedWithoutAFileChangesNothing() {
    QFETCH(QString, dialog);
    QFETCH(bool, folder_typed);
    LiveWindow window;
    LoadFirstFile(window);
    // The name the dialog should still remember at the end. Apri has it from the load, while Salva
    // needs a confirmed save first.
    const QString chosen = IsApri(dialog) ? window.Path(QStringLiteral("a.txt"))
                                          : window.Path(QStringLiteral("salvato.txt"));
    if (!IsApri(dialog)) window.Save(chosen);
    QVERIFY(QDir(window.folder.path()).mkdir(QStringLiteral("cartella")));
    // Taken after the save, because a save puts its own path in the status.
    const std::string memo = window.MemoText();
    const QString status = window.Status();

    FileDialogAnswer answer;
    if (folder_typed) {
      answer = FileDialogAnswer::Type(window.Path(QStringLiteral("cartella")));
    } else {
      // The user changes both the entry and the name before Esc, so either one leaking into the
      // dialog's memory would show.
      answer.filter_entry = 2;
      answer.typed = window.Path(QStringLiteral("altro.txt"));
      answer.confirm = false;
    }
    window.dialogs.Then(answer);
    window.Click(ButtonOf(window.form, dialog));

    // True just for the folder rows: there Enter did not end the dialog, whereas Esc in the other
    // rows did.
    QCOMPARE(window.dialogs.Seen().back().still_open_after_answer, folder_typed);
    TFileDialog& remembered = DialogNamed(window.form, dialog);
    QCOMPARE(remembered.FileName(), Bytes(chosen));
    QCOMPARE(remembered.FilterIndex(), 1);
    QCOMPARE(window.MemoText(), memo);
    QCOMPARE(window.Status(), status);
    QCOMPARE(test::WindowStateOf(window.form), QStringLiteral("FileLoaded"));
    QCOMPARE(window.BoxTexts(), QStringList());

    // A second opening shows what the user would see. The remembered values could be right while
    // the dialog still started in cartella or on the other entry.
    window.dialogs.ThenCancel();
    window.Click(ButtonOf(window.form, dialog));
    const SeenFileDialog& next = window.dialogs.Seen().back();
    QCOMPARE(next.folder, window.folder.path());
    QCOMPARE(next.proposed_name, QFileInfo(chosen).fileName());
    QCOMPARE(next.selected_filter, kTextOnly);
    // The name typed before Esc must not have led to a file, which matters for the Salva row.
    QVERIFY(!QFile::exists(window.Path(QStringLiteral("altro.txt"))));
  }

  // Typed bare, a name goes into the folder the dialog shows; a full path is taken as it is.
  void NameWithoutExtensionGetsTxt_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("bare");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("returned");
    const auto row = [](const char* name, const char* dialog, int entry, bool bare,
                        const char* typed, const char* returned) {
      // Qt Test turns the C strings into QString from UTF-8, so the accented row arrives as real
      // letters.
      QTest::newRow(name) << dialog << entry << bare << typed << returned;
    };
    row("Apri: testo opens testo.txt", "Apri", 1, false, "testo", "testo.txt");
    row("Apri: a bare testo opens testo.txt in the shown folder", "Apri", 1, true, "testo",
        "testo.txt");
    row("Salva: nuovo writes nuovo.txt", "Salva", 1, false, "nuovo", "nuovo.txt");
    row("Salva: a bare nuovo writes nuovo.txt in the shown folder", "Salva", 1, true, "nuovo",
        "nuovo.txt");
    // The suffix does not depend on the chosen entry: "*.*" names no extension, yet nuovo still
    // becomes nuovo.txt.
    row("Salva: Tutti i files appends txt as well", "Salva", 2, false, "nuovo", "nuovo.txt");
    row("Salva: a dot in a folder's name is no extension", "Salva", 1, false, "cartella.d/nuovo",
        "cartella.d/nuovo.txt");
    row("Salva: accented letters come back as typed", "Salva", 1, false, "citt\u00e0",
        "citt\u00e0.txt");
    row("Salva: a name with an extension keeps it", "Salva", 1, false, "nota.md", "nota.md");
    // Whatever follows the last dot of the file name counts as an extension, even a digit, so
    // versione.2 does not become versione.2.txt.
    row("Salva: a dot inside the name starts an extension", "Salva", 1, false, "versione.2",
        "versione.2");
  }
  void NameWithoutExtensionGetsTxt() {
    QFETCH(QString, dialog);
    QFETCH(int, entry);
    QFETCH(bool, bare);
    QFETCH(QString, typed);
    QFETCH(QString, returned);
    LiveWindow window;
    window.WriteFile(QStringLiteral("testo.txt"), "contenuto\r\n");
    // The folder must exist for the row that saves into it; otherwise that row would end in an
    // error box.
    QVERIFY(QDir(window.folder.path()).mkdir(QStringLiteral("cartella.d")));
    // A first confirmed use in the test folder, which the dialog then shows.
    LoadFirstFile(window);
    // Saving a.txt over itself changes no content but makes Salva remember the test folder.
    // Without it, a bare name would go into whatever folder the dialog starts in.
    if (!IsApri(dialog)) window.Save(window.Path(QStringLiteral("a.txt")));

    FileDialogAnswer answer = FileDialogAnswer::Type(bare ? typed : window.Path(typed));
    answer.filter_entry = entry;
    window.dialogs.Then(answer);
    window.Click(ButtonOf(window.form, dialog));

    const QString path = window.Path(returned);
    QCOMPARE(DialogNamed(window.form, dialog).FileName(), Bytes(path));
    QCOMPARE(window.Status(), path);
    QCOMPARE(window.BoxTexts(), QStringList());
    if (IsApri(dialog)) {
      // Only testo.txt holds this text, so the memo shows that it was loaded and not a.txt.
      QCOMPARE(window.MemoText(), std::string("contenuto\r\n"));
    } else {
      QCOMPARE(window.ReadFile(path), QByteArray("uno due\r\n"));
      // Where the suffix was added, no second file may be left under the name as typed. For
      // nota.md and versione.2 both names are the same, so there is nothing to check.
      if (typed != returned) QVERIFY(!QFile::exists(window.Path(typed)));
    }
  }

  // Qt's dialog reads double quotes in the name field as marks around several names and
  // takes the first one they enclose; ours takes the whole text as one name. Each row also
  // has a file of the name the quotes enclose, which must stay untouched.
  void QuotesArePartOfTheTypedName_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("bare");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("returned");
    QTest::addColumn<QString>("enclosed");
    const auto row = [](const char* name, const char* dialog, bool bare, const char* typed,
                        const char* returned, const char* enclosed) {
      // A bare name is typed relative to sub, the folder the dialog shows, but returned and
      // enclosed are relative to the test folder. So "nuovo" with its quotes is expected as
      // sub/"nuovo".txt.
      QTest::newRow(name) << dialog << bare << typed << returned << enclosed;
    };
    row("Salva: say \"hi\".txt leaves hi.txt alone", "Salva", false, "sub/say \"hi\".txt",
        "sub/say \"hi\".txt", "sub/hi.txt");
    row("Salva: a bare \"nuovo\" gets txt after the quote", "Salva", true, "\"nuovo\"",
        "sub/\"nuovo\".txt", "sub/nuovo.txt");
    // A single quote mark inside a name is enough to test this: read as a mark, it would leave
    // c.txt as the name.
    row("Apri: a'b\"c.txt opens that file, not c.txt", "Apri", true, "a'b\"c.txt", "sub/a'b\"c.txt",
        "sub/c.txt");
    row("Apri: a name in quotes opens the file with the quotes", "Apri", false, "sub/\"c.txt\"",
        "sub/\"c.txt\"", "sub/c.txt");
  }
  void QuotesArePartOfTheTypedName() {
    QFETCH(QString, dialog);
    QFETCH(bool, bare);
    QFETCH(QString, typed);
    QFETCH(QString, returned);
    QFETCH(QString, enclosed);
    LiveWindow window;
    QVERIFY(QDir(window.folder.path()).mkdir(QStringLiteral("sub")));
    // The bait's text differs from that of every other file here, so loading it or writing over it
    // would show.
    const QString bait = window.WriteFile(enclosed, "esca\r\n");
    const QString path = window.Path(returned);
    // Only the Apri rows need the file beforehand. In the Salva rows it must come from the save
    // itself.
    if (IsApri(dialog)) window.WriteFile(returned, "giusto\r\n");
    // A first confirmed use in sub, which the dialog then shows.
    window.Open(window.WriteFile(QStringLiteral("sub/primo.txt"), "uno due\r\n"));
    if (!IsApri(dialog)) window.Save(window.Path(QStringLiteral("sub/primo.txt")));

    window.dialogs.ThenType(bare ? typed : window.Path(typed));
    window.Click(ButtonOf(window.form, dialog));

    QCOMPARE(DialogNamed(window.form, dialog).FileName(), Bytes(path));
    QCOMPARE(window.Status(), path);
    QCOMPARE(window.BoxTexts(), QStringList());
    QCOMPARE(window.ReadFile(bait), QByteArray("esca\r\n"));
    if (IsApri(dialog)) {
      QCOMPARE(window.MemoText(), std::string("giusto\r\n"));
    } else {
      QCOMPARE(window.ReadFile(path), QByteArray("uno due\r\n"));
    }

    // Proposed next time and confirmed with Enter, the name is still the same one.
    window.dialogs.Then(FileDialogAnswer());
    // The empty answer types nothing and just presses Enter, so the dialog has to take back its
    // own proposal. The quotes must survive that round trip as well; for Salva this writes the
    // same file once more.
    window.Click(ButtonOf(window.form, dialog));
    QCOMPARE(window.dialogs.Seen().back().proposed_name, QFileInfo(path).fileName());
    QCOMPARE(DialogNamed(window.form, dialog).FileName(), Bytes(path));
    QCOMPARE(window.ReadFile(bait), QByteArray("esca\r\n"));
  }

  void SavingOverAnExistingFileAsksNothing_data() {
    QTest::addColumn<QString>("name");
    // The old file has 35 bytes and the new text 15, so a save that did not truncate would leave
    // 20 old bytes at the end.
    QTest::newRow("a longer file is cut to the memo's text") << "lungo.txt";
    QTest::newRow("the file that was opened") << "a.txt";
  }
  void SavingOverAnExistingFileAsksNothing() {
    QFETCH(QString, name);
    LiveWindow window;
    const QString target =
        window.WriteFile(QStringLiteral("lungo.txt"), "un testo ben piu lungo della memo\r\n");
    LoadFirstFile(window);
    // The typed text lands before the loaded text, which gives "nuovo uno due". The saved bytes
    // then differ from both files on disk.
    window.TypeIntoMemo(QStringLiteral("nuovo "));

    window.Save(window.Path(name));

    QCOMPARE(window.BoxTexts(), QStringList());
    // The dialog closed on the first Enter, so it did not stop to ask about the existing file.
    QCOMPARE(window.dialogs.Seen().back().still_open_after_answer, false);
    QCOMPARE(window.ReadFile(window.Path(name)), QByteArray("nuovo uno due\r\n"));
    QCOMPARE(window.Status(), window.Path(name));
    Q_UNUSED(target);
  }

  // A missing file or folder typed into a dialog comes back unchanged; the load or save
  // then reports it.
  void TypedMissingNameIsReturnedAsItIs_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("Apri: a missing file") << "Apri"
                                          << "manca.txt"
                                          << "Cannot open file %1.";
    // The message for this row has no final period of its own: the path ends in a dot, which
    // closes the sentence. The name also gets no txt.
    QTest::newRow("Apri: a name ending in a dot gets no second period") << "Apri"
                                                                        << "manca."
                                                                        << "Cannot open file %1";
    QTest::newRow("Apri: a missing name with quotes stays whole") << "Apri"
                                                                  << "manca \"x\".txt"
                                                                  << "Cannot open file %1.";
    QTest::newRow("Apri: a file in a missing folder") << "Apri"
                                                      << "manca/a.txt"
                                                      << "Cannot open file %1.";
    QTest::newRow("Salva: a file in a missing folder") << "Salva"
                                                       << "manca/salvato.txt"
                                                       << "Cannot create file %1.";
  }
  void TypedMissingNameIsReturnedAsItIs() {
    QFETCH(QString, dialog);
    QFETCH(QString, name);
    QFETCH(QString, message);
    LiveWindow window;
    LoadFirstFile(window);
    const QString path = window.Path(name);

    window.dialogs.ThenType(path);
    window.Click(ButtonOf(window.form, dialog));

    // The dialog remembers the confirmed name even though the load or save then fails, because it
    // does not check whether the file exists.
    QCOMPARE(DialogNamed(window.form, dialog).FileName(), Bytes(path));
    QCOMPARE(window.BoxTexts(), QStringList{message.arg(path)});
    // The failed load or save leaves the status on the file that was open before.
    QCOMPARE(window.Status(), window.Path(QStringLiteral("a.txt")));
  }

  // "*.*" stands for every file, also one without a dot in its name.
  void EntriesListTheirFiles_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("first_entry");
    QTest::addColumn<int>("chosen_entry");
    QTest::addColumn<QStringList>("listed");
    // The driver sorts the names it reads by character code, with capitals before small letters,
    // so the expected lists must be in that order: LEGGIMI comes before a.txt.
    const QStringList text_only{"a.txt", "cartella", "testo.txt"};
    const QStringList every{"LEGGIMI", "a.txt", "cartella", "dati.csv", "testo.txt"};
    QTest::newRow("Apri: Solo testo lists .txt files and folders") << "Apri" << 1 << 0 << text_only;
    QTest::newRow("Apri: Tutti i files lists every file") << "Apri" << 1 << 2 << every;
    // A chosen entry of 0 leaves the box as the dialog proposes it, so this row tests the
    // remembered entry and not the arrow keys.
    QTest::newRow("Apri: Tutti i files remembered from the last use") << "Apri" << 2 << 0 << every;
    QTest::newRow("Apri: back from Tutti i files to Solo testo") << "Apri" << 2 << 1 << text_only;
    QTest::newRow("Salva: Tutti i files lists every file") << "Salva" << 1 << 2 << every;
    QTest::newRow("Salva: Tutti i files remembered from the last use")
        << "Salva" << 2 << 0 << every;
  }
  void EntriesListTheirFiles() {
    QFETCH(QString, dialog);
    QFETCH(int, first_entry);
    QFETCH(int, chosen_entry);
    QFETCH(QStringList, listed);
    LiveWindow window;
    const QString text = window.WriteFile(QStringLiteral("testo.txt"), "testo\r\n");
    window.WriteFile(QStringLiteral("LEGGIMI"), "leggimi\r\n");
    window.WriteFile(QStringLiteral("dati.csv"), "1;2\r\n");
    QVERIFY(QDir(window.folder.path()).mkdir(QStringLiteral("cartella")));
    LoadFirstFile(window);
    // A first confirmed use shows the folder next time.
    FileDialogAnswer first = FileDialogAnswer::Type(text);
    // Confirming with this entry is what makes the dialog propose it on the second opening. For
    // Salva, the confirmed name writes over testo.txt and adds no file to the list.
    first.filter_entry = first_entry;
    window.dialogs.Then(first);
    window.Click(ButtonOf(window.form, dialog));

    FileDialogAnswer look = FileDialogAnswer::Cancel();
    look.filter_entry = chosen_entry;
    // The folder fills in the background, so the driver waits for a name before it notes the list.
    // LEGGIMI shows only once Tutti i files is in force; a.txt shows under both entries, and there
    // the driver's short pause afterwards lets the filter settle.
    look.wait_for = listed.first();
    window.dialogs.Then(look);
    window.Click(ButtonOf(window.form, dialog));

    const SeenFileDialog& seen = window.dialogs.Seen().back();
    QCOMPARE(seen.folder, window.folder.path());
    // On failure this prints the names that did show, which the driver notes even when the wait
    // runs out.
    QVERIFY2(seen.wait_for_shown, qPrintable(seen.listed.join(u',')));
    QCOMPARE(seen.listed, listed);
  }

  // The dialog goes while the focus may still be inside it; the window must not trip over
  // its half-deleted controls.
  void DialogClosedBeforeItWasActivatedLeavesTheWindowWorking_data() {
    QTest::addColumn<QString>("dialog");
    QTest::newRow("Apri") << "Apri";
    QTest::newRow("Salva") << "Salva";
  }
  void DialogClosedBeforeItWasActivatedLeavesTheWindowWorking() {
    QFETCH(QString, dialog);
    LiveWindow window;
    LoadFirstFile(window);
    FileDialogAnswer quick = FileDialogAnswer::Cancel();
    // Skips the driver's wait for activation, so Esc may arrive while the focus is still on its
    // way into the dialog.
    quick.before_activation = true;

    // Repeated because it depends on timing whether the dialog closes before it becomes active.
    for (int use = 0; use < 3; ++use) {
      window.dialogs.Then(quick);
      window.Click(ButtonOf(window.form, dialog));
    }

    // One dialog from the load and three from the loop.
    QCOMPARE(window.dialogs.Seen().size(), std::size_t(4));
    QCOMPARE(test::WindowStateOf(window.form), QStringLiteral("FileLoaded"));
    QCOMPARE(window.Status(), window.Path(QStringLiteral("a.txt")));
    // With the focus back in the window, Esc must still reach it and close the file, which shows
    // that its key handling survived the early closes.
    window.FocusWindow();
    window.Press(Qt::Key_Escape);
    QCOMPARE(test::WindowStateOf(window.form), QStringLiteral("NoFile"));
  }

  // A file chosen in the list comes back as it is: no extension added, quotes kept.
  void FileChosenInTheListIsOpenedAsItIs_data() {
    QTest::addColumn<QString>("name");
    // Typed into the name field, this name would get txt added; chosen in the list, it must not.
    QTest::newRow("a name without extension") << "LEGGIMI";
    QTest::newRow("a name with quotes, beside the file they enclose") << "say \"hi\".txt";
  }
  void FileChosenInTheListIsOpenedAsItIs() {
    QFETCH(QString, name);
    LiveWindow window;
    const QString text = window.WriteFile(QStringLiteral("testo.txt"), "testo\r\n");
    // The file that the quotes in say "hi".txt enclose. Its own text would show up in the memo if
    // it were opened instead.
    window.WriteFile(QStringLiteral("hi.txt"), "esca\r\n");
    const QString chosen = window.WriteFile(name, "scelto\n");
    // Makes the dialog show the test folder next time, so that the file can be picked from its
    // list.
    window.Open(text);

    FileDialogAnswer pick;
    // LEGGIMI has no .txt ending, so it can be chosen only under Tutti i files.
    pick.filter_entry = 2;
    pick.pick = name;
    window.dialogs.Then(pick);
    window.Click(window.form.BtnApri);

    QVERIFY(window.dialogs.Seen().back().wait_for_shown);
    QCOMPARE(window.form.Apri->FileName(), Bytes(chosen));
    QCOMPARE(window.form.Apri->FilterIndex(), 2);
    // The file was written with a bare \n. Loading turns it into \r\n, so the memo's text differs
    // from the bytes on disk.
    QCOMPARE(window.MemoText(), std::string("scelto\r\n"));
    QCOMPARE(window.Status(), chosen);
    QCOMPARE(window.BoxTexts(), QStringList());
  }
};

}  // namespace mutatesto

int main(int argc, char* argv[]) {
  // Widgets need a living application object, so it is made before the test and, as the first
  // local, destroyed after it.
  mutatesto::TApplication application(argc, argv);
  mutatesto::FileDialogTest test;
  // The result is not zero when a test fails, so the exit code tells the test runner.
  return QTest::qExec(&test, argc, argv);
}

#include "FileDialogTest.moc"
