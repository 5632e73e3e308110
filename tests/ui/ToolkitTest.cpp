// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit layer on its own: application title, boxes, failure boundary, memo, glyphs.
#include <Qsci/qsciscintillabase.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <clocale>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "ApplicationTitle.h"
#include "CharacterSet.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "Glyphs.h"
#include "ModalBoxes.h"
#include "ProcessCharacterSet.h"
#include "Scaling.h"
#include "TApplication.h"
#include "TBitBtn.h"
#include "TMemo.h"
#include "TextCodec.h"

using Failure = std::function<void()>;
// QTest keeps each data column as a QVariant, so the types given to addColumn and QFETCH below
// must be known to Qt's meta-type system.
Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(std::string)

namespace mutatesto {
namespace {

using test::ModalBoxCloser;
using test::SeenBox;
using Sci = QsciScintillaBase;

// Zero is left out because the memo takes text only up to its first zero byte. The counter is an
// int: an unsigned char would wrap from 255 to 0 and the loop would not end.
std::string EveryByteButZero() {
  std::string bytes;
  for (int byte = 1; byte <= 255; ++byte) bytes += static_cast<char>(byte);
  return bytes;
}

// Only a to z change, for example 'a' (97) to 'A' (65); bytes from 128 up map to themselves. The
// table therefore does not depend on the locale the tests run in.
std::array<unsigned char, 256> AsciiUpperTable() {
  std::array<unsigned char, 256> upper{};
  for (int byte = 0; byte < 256; ++byte) {
    upper[byte] = static_cast<unsigned char>(byte >= 'a' && byte <= 'z' ? byte - 32 : byte);
  }
  return upper;
}

// Switches the program's character set and tells the widgets, as a locale change would.
void UseCharacterSet(bool utf8, QWidget& widget) {
  // The set must be in place before the event goes out, since the widget reads it while handling
  // the event. The event goes to this widget alone: sent to qApp, it would be expected to renew
  // the set from the locale and undo the choice made here. cleanup() takes the choice back after
  // the test.
  SetProcessCharacterSet(utf8 ? CharacterSet::Utf8() : CharacterSet::SingleByte(AsciiUpperTable()));
  QEvent change(QEvent::LocaleChange);
  QApplication::sendEvent(&widget, &change);
}

// Types text as a keyboard with these letters would, one key press per character.
void Type(QWidget& widget, const QString& text) {
  for (const QChar character : text) {
    // Qt's key codes for Latin letters are those of the capitals, so 'z' is sent as key 0x5A
    // (Qt::Key_Z) while the event's text stays "z".
    const int key = character.toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(character));
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(character));
    QApplication::sendEvent(&widget, &release);
  }
}

// A thing whose event handler fails, as a handler of the program may.
class FailingObject final : public QObject {
 public:
  explicit FailingObject(Failure failure) : failure_(std::move(failure)) {}

 protected:
  // QObject::event hands events numbered QEvent::User and above to customEvent, so sending such an
  // event makes the failure leave a real event handler.
  void customEvent(QEvent* /*event*/) override { failure_(); }

 private:
  Failure failure_;
};

// The captions of a context menu, shown and closed again.
struct MenuEntry {
  QString caption;
  bool enabled;
  // Alt with the letter after "&"; empty when the action's text has no "&".
  QKeySequence access_key;
};

// Relies on the memo running its menu in an event loop of its own inside sendEvent: the timer
// fires in that loop, fills `entries` and closes the menu before sendEvent returns. The timer
// holds references to locals, so it must have fired by then. If no menu is found among the memo's
// children, the result is empty.
std::vector<MenuEntry> ContextMenuOf(TMemo& memo) {
  std::vector<MenuEntry> entries;
  QTimer::singleShot(0, [&entries, &memo] {
    auto* menu = memo.findChild<QMenu*>();
    if (menu == nullptr) return;
    for (QAction* action : menu->actions()) {
      // Separators would spoil the comparisons by index and count. The caption loses its "&" on a
      // copy, because the access key is read from the text that still has it: "&Copia" would give
      // Alt+C.
      if (!action->isSeparator())
        entries.push_back({QString(action->text()).remove(u'&'), action->isEnabled(),
                           QKeySequence::mnemonic(action->text())});
    }
    // Ends the menu's event loop; without this the sendEvent below would not return.
    menu->close();
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                          memo.viewport()->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(memo.viewport(), &event);
  return entries;
}

}  // namespace

// QTest runs the private slots as tests, in the order declared. A slot whose name ends in _data
// fills the table first, and the slot of the same name without that ending then runs once per row.
// The tests that open boxes share one pattern: a ModalBoxCloser is set up, the box is opened, and
// what the closer saw is compared.
class ToolkitTest final : public QObject {
  Q_OBJECT

 private slots:
  // Runs after each test and each data row, also after a failed one, so a character set chosen
  // through UseCharacterSet does not reach the next test.
  void cleanup() { RenewProcessCharacterSet(); }

  // The rows expect the part after the last slash, cut at its first dot, with the first letter
  // kept and the rest lowered: "/opt/tools/MY.TOOL.EXE" gives "MY.TOOL.EXE", then "MY", then "My".
  void ApplicationTitleIsTheExecutableName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("name cut at its first dot, the rest in lower case") << "/opt/tools/MY.TOOL.EXE"
                                                                       << "My";
    QTest::newRow("dot in a folder name plays no part") << "/home/u/dir.x/tool.exe"
                                                        << "tool";
    QTest::newRow("name without a dot stays whole") << "/usr/local/bin/Replace"
                                                    << "Replace";
    QTest::newRow("relative path of the build") << "build/mutatesto"
                                                << "mutatesto";
    QTest::newRow("bare file name") << "Prog"
                                    << "Prog";
    QTest::newRow("first letter keeps its case") << "/x/MUTATESTO"
                                                 << "Mutatesto";
    QTest::newRow("lower-case first letter stays lower") << "/x/aBC"
                                                         << "abc";
    QTest::newRow("letters beyond ASCII are lowered too") << "/x/ÉCOLE.bin"
                                                          << "École";
    QTest::newRow("name that starts with a dot gives no title") << "/x/.hidden"
                                                                << "";
  }
  void ApplicationTitleIsTheExecutableName() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitleFromPath(path), title);
  }

  void RunningApplicationTakesItsTitleFromItsExecutable() {
    // Holds only while the test program itself is built under this name; the box tests below
    // compare their window titles with the same text.
    QCOMPARE(ApplicationTitle(), QStringLiteral("toolkit_tests"));
  }

  void QtsOwnTextsFollowTheUserLanguage() {
    // In another language translate() would give other words, or the English source text where no
    // translation is loaded, and the comparisons would fail for no fault of the program.
    if (QLocale().language() != QLocale::Italian) QSKIP("run with LANG=it_IT.UTF-8");
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annulla"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("Apri"));
  }

  void MessageBoxCarriesTitleAndOneOkButton_data() {
    QTest::addColumn<int>("closing_key");
    QTest::newRow("closed by Enter") << int(Qt::Key_Return);
    QTest::newRow("closed by Space") << int(Qt::Key_Space);
    QTest::newRow("closed by Esc") << int(Qt::Key_Escape);
    QTest::newRow("closed by its close button") << 0;
  }
  void MessageBoxCarriesTitleAndOneOkButton() {
    QFETCH(int, closing_key);
    // Must exist before the box opens: ShowMessageBox returns only once the box is closed, and
    // nothing else here closes it.
    ModalBoxCloser closer(closing_key);
    ShowMessageBox(QStringLiteral("Elemento non trovato"));

    QCOMPARE(closer.Seen().size(), 1u);
    const SeenBox& box = closer.Seen().front();
    QCOMPARE(box.title, QStringLiteral("toolkit_tests"));
    QCOMPARE(box.text, QStringLiteral("Elemento non trovato"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
    QVERIFY(box.buttons_centred);
    QVERIFY(box.application_modal);
    QVERIFY(box.focus_on_button);
  }

  // The rows pin a rule on the last byte: a value above that of "." (46) gets a period, 46 and
  // below stays. So "/" (47) gets one, while "-" (45), ")" (41) and a space (32) do not.
  void ErrorBoxTextEndsInAPeriod_data() {
    QTest::addColumn<std::string>("message");
    QTest::addColumn<std::string>("shown");
    QTest::newRow("ending in a letter gets a period")
        << std::string("Stream write error") << std::string("Stream write error.");
    QTest::newRow("ending in a digit gets a period")
        << std::string("Errore 5") << std::string("Errore 5.");
    QTest::newRow("ending in a slash (47) gets a period")
        << std::string("Cannot open file /tmp/") << std::string("Cannot open file /tmp/.");
    QTest::newRow("ending in a period (46) stays")
        << std::string("Fatto.") << std::string("Fatto.");
    QTest::newRow("ending in a hyphen (45) stays") << std::string("a-") << std::string("a-");
    QTest::newRow("ending in a bracket stays") << std::string("(x)") << std::string("(x)");
    QTest::newRow("ending in a space stays") << std::string("Errore ") << std::string("Errore ");
    // There is no last byte to look at, so the empty message needs a case of its own.
    QTest::newRow("empty message stays empty") << std::string() << std::string();
    // The last byte is 0xA0, 160 when read as unsigned. Compared as a signed char it would be
    // negative, fall below 46 and get no period.
    QTest::newRow("ending in a byte above 127 gets a period")
        << std::string("citt\xc3\xa0") << std::string("citt\xc3\xa0.");
  }
  void ErrorBoxTextEndsInAPeriod() {
    QFETCH(std::string, message);
    QFETCH(std::string, shown);
    QCOMPARE(ErrorBoxText(message), shown);
  }

  void FailureLeavingAHandlerEndsInTheErrorBox_data() {
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("text");
    QTest::newRow("a failure shows its message with the period rule")
        << Failure([] { throw EFOpenError("/tmp/missing.txt"); }) << true
        << "Cannot open file /tmp/missing.txt.";
    QTest::newRow("a write failure")
        << Failure([] { throw EWriteError(); }) << true << "Stream write error.";
    QTest::newRow("memo capacity")
        << Failure([] { throw EInvalidOperation("Text exceeds memo capacity"); }) << true
        << "Text exceeds memo capacity.";
    QTest::newRow("out of memory as a failure kind")
        << Failure([] { throw EOutOfMemory(); }) << true << "Out of memory.";
    // The text of bad_alloc's own what() is left to the standard library, so the box is expected
    // to show a fixed message instead.
    QTest::newRow("bad_alloc shows Out of memory")
        << Failure([] { throw std::bad_alloc(); }) << true << "Out of memory.";
    QTest::newRow("another standard exception shows its what()")
        << Failure([] { throw std::runtime_error("Disk on fire"); }) << true << "Disk on fire.";
    // The empty text is a filler: the test returns before comparing it when no box is expected.
    QTest::newRow("EAbort is dropped silently")
        << Failure([] { throw EAbort(); }) << false << QString();
  }
  void FailureLeavingAHandlerEndsInTheErrorBox() {
    QFETCH(Failure, failure);
    QFETCH(bool, shown);
    QFETCH(QString, text);
    TBitBtn button;
    button.SetCaption(QStringLiteral("&Ok"));
    button.OnClick = failure;
    ModalBoxCloser closer;

    // The handler, the catch and the box all have to be over when this returns, since the closer's
    // list is read straight after it.
    button.Press();

    QCOMPARE(closer.Seen().size(), shown ? 1u : 0u);
    // With no box the list is empty, and front() on an empty vector is undefined.
    if (!shown) return;
    const SeenBox& box = closer.Seen().front();
    QCOMPARE(box.title, QStringLiteral("toolkit_tests"));
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
    QVERIFY(box.application_modal);
  }

  void ExceptionFromAnyEventHandlerStopsAtTheApplication() {
    FailingObject failing([] { throw Exception("Guasto"); });
    ModalBoxCloser closer;

    QEvent event(QEvent::User);
    // sendEvent passes through the application object's notify(), and nothing in this test catches
    // the exception. It has to be stopped there, without the button class taking part.
    QApplication::sendEvent(&failing, &event);

    QCOMPARE(closer.Seen().size(), 1u);
    QCOMPARE(closer.Seen().front().text, QStringLiteral("Guasto."));
  }

  void MemoKeepsEveryByte_data() {
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<std::string>("bytes");
    // Each text is tried under both code pages, because the bytes must survive whether or not they
    // form valid characters in the page in use.
    for (const bool utf8 : {true, false}) {
      const char* page = utf8 ? "UTF-8 code page" : "single-byte code page";
      QTest::addRow("every byte from 1 to 255, %s", page) << utf8 << EveryByteButZero();
      // The spaces after the hex escapes matter: "c", "d", "e" and "f" are hex digits themselves
      // and would otherwise be read as part of the escape before them.
      QTest::addRow("malformed UTF-8, %s", page)
          << utf8 << std::string("a\xc3(b\xe2\x82 c\x80\x80 d\xc0\xaf e\xed\xa0\x80 f\xf5\x80\xff");
      QTest::addRow("CR LF, lone CR and lone LF, %s", page)
          << utf8 << std::string("uno\r\ndue\rtre\nquattro\r\n");
      QTest::addRow("text whose last line has no line break, %s", page)
          << utf8 << std::string("riga\r\nultima");
      QTest::addRow("empty text, %s", page) << utf8 << std::string();
    }
  }
  void MemoKeepsEveryByte() {
    QFETCH(bool, utf8);
    QFETCH(std::string, bytes);
    TMemo memo;
    UseCharacterSet(utf8, memo);
    QCOMPARE(memo.SendScintilla(Sci::SCI_GETCODEPAGE), utf8 ? long(Sci::SC_CP_UTF8) : 0L);

    // Puts in a different text first, because setting the text the memo already has leaves it
    // alone. Without this the empty row would set nothing on a new memo.
    memo.SetText("x");
    memo.SetText(bytes);

    QCOMPARE(std::string(memo.Text()), bytes);
    // Asked again, as setting the text must not switch the code page either.
    QCOMPARE(memo.SendScintilla(Sci::SCI_GETCODEPAGE), utf8 ? long(Sci::SC_CP_UTF8) : 0L);
  }

  void LocaleChangeRenewsTheCharacterSetAndTheMemoCodePage() {
    // Copied into a string, since a later setlocale call may overwrite the storage the returned
    // pointer refers to.
    const std::string original = setlocale(LC_CTYPE, nullptr);
    // A failed setlocale leaves the locale as it was, so nothing has to be restored before
    // skipping.
    if (setlocale(LC_CTYPE, "C.UTF-8") == nullptr) QSKIP("no C.UTF-8 locale here");
    TMemo memo;
    memo.show();
    // Goes to the application and not to the memo: the application has to renew the character set
    // and see to it that the memo follows.
    auto announce = [] {
      QEvent change(QEvent::LocaleChange);
      QApplication::sendEvent(qApp, &change);
    };

    announce();
    const bool utf8 = ProcessCharacterSet().kind() == CharacterSet::Kind::Utf8;
    const long utf8_page = memo.SendScintilla(Sci::SCI_GETCODEPAGE);
    setlocale(LC_CTYPE, "C");
    announce();
    const bool single = ProcessCharacterSet().kind() == CharacterSet::Kind::SingleByte;
    const long single_page = memo.SendScintilla(Sci::SCI_GETCODEPAGE);
    setlocale(LC_CTYPE, original.c_str());
    announce();

    // The checks wait until the locale is restored, because a failing QVERIFY or QCOMPARE returns
    // at once and would leave the tests after it in the "C" locale.
    QVERIFY(utf8);
    QCOMPARE(utf8_page, long(Sci::SC_CP_UTF8));
    QVERIFY(single);
    QCOMPARE(single_page, 0L);
  }

  void MemoTakesTextUpToItsFirstZeroByte() {
    TMemo memo;
    // The length is given by hand: 3 bytes, the zero and 4 more make 8. Built from the literal
    // alone, the view would end at the zero and the test would prove nothing.
    memo.SetText(std::string_view("vor\0nach", 8));
    QCOMPARE(std::string(memo.Text()), std::string("vor"));
  }

  void SettingTheTextLeavesNothingToUndoAndTheCaretAtTheStart() {
    TMemo memo;
    memo.show();
    QTest::keyClicks(&memo, "scritto a mano");
    // Makes sure there is something to undo, or the check after SetText would pass without meaning
    // anything.
    QVERIFY(memo.SendScintilla(Sci::SCI_CANUNDO) != 0);

    memo.SetText("prima\r\nseconda");

    QCOMPARE(memo.SendScintilla(Sci::SCI_CANUNDO), 0L);
    QCOMPARE(memo.SendScintilla(Sci::SCI_GETCURRENTPOS), 0L);
    QCOMPARE(memo.SendScintilla(Sci::SCI_GETANCHOR), 0L);
    QCOMPARE(memo.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE), 0L);
    // Typing must be undoable again, which shows that SetText emptied the undo history and did not
    // switch it off.
    QTest::keyClicks(&memo, "z");
    QVERIFY(memo.SendScintilla(Sci::SCI_CANUNDO) != 0);
  }

  void SettingTheSameTextLeavesTheMemoAlone() {
    TMemo memo;
    memo.SetText("uguale");
    // The caret serves as the witness: a text really set anew would move it back to 0, as the test
    // above expects.
    memo.SendScintilla(Sci::SCI_GOTOPOS, 3UL);

    memo.SetText("uguale");

    QCOMPARE(memo.SendScintilla(Sci::SCI_GETCURRENTPOS), 3L);
  }

  void EnterInTheMemoInsertsCrLf() {
    TMemo memo;
    memo.show();
    memo.SetText("a");
    // SetText leaves the caret at the start; without End the result would be "\r\nba".
    QTest::keyClick(&memo, Qt::Key_End);
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, "b");
    QCOMPARE(std::string(memo.Text()), std::string("a\r\nb"));
  }

  void CtrlOrAltWithALetterTypesNothing_data() {
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Alt") << int(Qt::AltModifier);
    QTest::newRow("Ctrl") << int(Qt::ControlModifier);
  }
  void CtrlOrAltWithALetterTypesNothing() {
    QFETCH(int, modifiers);
    TMemo memo;
    memo.show();
    QTest::keyClick(&memo, Qt::Key_Q, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(std::string(memo.Text()), std::string());
  }

  void TabMovesTheFocusOutOfTheMemo() {
    QWidget window;
    auto* memo = new TMemo(&window);
    auto* next = new QPushButton(QStringLiteral("next"), &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(memo);
    layout->addWidget(next);
    window.show();
    memo->setFocus();
    // A widget has the keyboard focus only while its window is active, so the key must wait for
    // that.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Sent to the window and not to the memo, so that Qt delivers it to the focus widget as it
    // would a real key.
    QTest::keyClick(window.windowHandle(), Qt::Key_Tab);

    QVERIFY(next->hasFocus());
    QCOMPARE(std::string(memo->Text()), std::string());
  }

  void MemoIsAPlainTextArea() {
    TMemo memo;
    QSignalSpy changes(&memo, &QsciScintilla::textChanged);
    memo.SetText("testo");
    // Setting a text counts as one change, so whoever listens to the signal is told once.
    QCOMPARE(changes.count(), 1);
    const long margins = memo.SendScintilla(Sci::SCI_GETMARGINS);
    for (long margin = 0; margin < margins; ++margin) {
      QCOMPARE(memo.SendScintilla(Sci::SCI_GETMARGINWIDTHN, static_cast<unsigned long>(margin)),
               0L);
    }
    QVERIFY(memo.lexer() == nullptr);
    QCOMPARE(memo.SendScintilla(Sci::SCI_GETWRAPMODE), long(Sci::SC_WRAP_NONE));
    QCOMPARE(memo.SendScintilla(Sci::SCI_GETEOLMODE), long(Sci::SC_EOL_CRLF));
    // Asks Scintilla to keep no style bytes for the document. The options are a bit set, hence the
    // test of a single bit.
    QVERIFY(memo.SendScintilla(Sci::SCI_GETDOCUMENTOPTIONS) & Sci::SC_DOCUMENTOPTION_STYLES_NONE);
    QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  }

  void LongLineStaysOneLineAndCanBeScrolledToItsEnd() {
    TMemo memo;
    memo.resize(300, 200);
    memo.show();
    const std::string line(3000, 'x');
    memo.SetText(line);
    (void)memo.grab();  // the scroll width follows the lines drawn

    QCOMPARE(memo.SendScintilla(Sci::SCI_GETLINECOUNT), 1L);
    // Measured by Scintilla itself in the memo's font, so the check does not depend on which font
    // the system has.
    const long width = memo.SendScintilla(Sci::SCI_TEXTWIDTH, 0UL, line.c_str());
    QVERIFY(memo.SendScintilla(Sci::SCI_GETSCROLLWIDTH) >= width);

    // Scintilla's tracking of the scroll width only widens it, so the shorter text shows whether
    // the width is set back when a new text comes in.
    memo.SetText("corta");
    (void)memo.grab();
    QVERIFY(memo.SendScintilla(Sci::SCI_GETSCROLLWIDTH) < width);
  }

  void ContextMenuSpeaksItalian() {
    TMemo memo;
    memo.show();
    std::vector<MenuEntry> entries = ContextMenuOf(memo);
    QStringList captions;
    for (const MenuEntry& entry : entries) captions << entry.caption;
    QCOMPARE(captions,
             (QStringList{"Annulla", "Taglia", "Copia", "Incolla", "Elimina", "Seleziona tutto"}));
    // The comparison of captions above returns on a mismatch, so these indexes are in range. With
    // nothing selected, Taglia (1), Copia (2) and Elimina (4) have nothing to work on; Annulla and
    // Incolla are not checked.
    QVERIFY(!entries[1].enabled && !entries[2].enabled && !entries[4].enabled);

    memo.SetText("testo");
    memo.SendScintilla(Sci::SCI_SELECTALL);
    entries = ContextMenuOf(memo);
    QVERIFY(entries[1].enabled && entries[2].enabled && entries[4].enabled && entries[5].enabled);
  }

  void ContextMenuItemsHaveDistinctAccessKeys() {
    TMemo memo;
    memo.show();
    QSet<QKeySequence> keys;
    for (const MenuEntry& entry : ContextMenuOf(memo)) {
      QVERIFY2(!entry.access_key.isEmpty(), qPrintable(entry.caption));
      // Looked up before the insert, because a QSet drops a duplicate silently; this way the
      // failure names the second item with the same key.
      QVERIFY2(!keys.contains(entry.access_key), qPrintable(entry.caption));
      keys.insert(entry.access_key);
    }
    // An empty menu would pass the loop without a single check, so the count is needed too.
    QCOMPARE(keys.size(), 6);
  }

  void RepaintingIsSuspendedUntilTheLastEndUpdate() {
    TMemo memo;
    memo.BeginUpdate();
    memo.BeginUpdate();
    // One of two nested suspensions is ended: the calls are counted, so an inner pair cannot
    // switch repainting back on for the outer one.
    memo.EndUpdate();
    QVERIFY(!memo.updatesEnabled());
    memo.EndUpdate();
    QVERIFY(memo.updatesEnabled());
  }

  void TextTypedInTheMemoHasTheBytesOfTheGridsEncoding_data() {
    QTest::addColumn<bool>("utf8");
    QTest::newRow("UTF-8") << true;
    QTest::newRow("single-byte") << false;
  }
  void TextTypedInTheMemoHasTheBytesOfTheGridsEncoding() {
    QFETCH(bool, utf8);
    TMemo memo;
    memo.show();
    // Comes before the typing, since each character becomes bytes at the moment it goes in.
    UseCharacterSet(utf8, memo);
    const QString typed = QStringLiteral("città è così");

    Type(memo, typed);

    // The two rows expect different bytes for the same 12 characters: the three accented letters
    // take two bytes each in UTF-8, 15 in all, against one byte per character otherwise.
    QCOMPARE(std::string(memo.Text()), EncodeText(typed));
    QCOMPARE(DecodeText(memo.Text()), typed);
  }

  // Outside UTF-8 the memo holds one Latin-1 character per byte: "€" is refused, typed,
  // composed or pasted, rather than stored as "?"; "è" is taken.
  void MemoRefusesCharactersItsTextCannotHold() {
    TMemo memo;
    memo.show();
    memo.setFocus();
    UseCharacterSet(false, memo);
    memo.SetText("ab");
    // SetText leaves the caret at 0; at 2 the characters taken later land behind "ab".
    memo.SendScintilla(TMemo::SCI_GOTOPOS, 2UL);

    Type(memo, QStringLiteral("€"));
    // Text composed by an input method arrives in this event and not as key presses, so it is a
    // second way in that has to refuse the character.
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("€"));
    QApplication::sendEvent(&memo, &composed);
    // One character that does not fit refuses the whole paste: the memo must stay "ab" and not
    // become "abxy". Both paste shortcuts are tried.
    QGuiApplication::clipboard()->setText(QStringLiteral("x€y"));
    QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&memo, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(std::string(memo.Text()), std::string("ab"));

    // Shows that the memo still takes what fits and has not merely stopped taking input: "è" and
    // "ì" are the single bytes E8 and EC in Latin-1.
    Type(memo, QStringLiteral("è"));
    QGuiApplication::clipboard()->setText(QStringLiteral("ì"));
    QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(std::string(memo.Text()), std::string("ab\xE8\xEC"));
  }

  void GlyphsAreColouredAndGreyWhenDisabled_data() {
    QTest::addColumn<QString>("path");
    for (const char* name : {"ok", "all", "retry", "cross", "close"}) {
      QTest::newRow(name) << QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name));
    }
  }
  void GlyphsAreColouredAndGreyWhenDisabled() {
    QFETCH(QString, path);
    const QIcon icon = GlyphIcon(path);
    // The ratio of 1.0 makes the pixmap exactly kGlyphSize pixels wide and high, whatever the
    // scale of the screen.
    const QImage colour = icon.pixmap(QSize(kGlyphSize, kGlyphSize), 1.0).toImage();
    const QImage grey = icon.pixmap(QSize(kGlyphSize, kGlyphSize), 1.0, QIcon::Disabled).toImage();
    QCOMPARE(colour.size(), QSize(kGlyphSize, kGlyphSize));

    bool coloured = false;
    bool drawn = false;
    for (int y = 0; y < grey.height(); ++y) {
      for (int x = 0; x < grey.width(); ++x) {
        const QColor c = colour.pixelColor(x, y);
        // Transparent pixels are passed over, as their colour is not seen. Saturation runs from 0
        // to 255, and one visible pixel above 100 is enough.
        coloured |= c.alpha() > 0 && c.hsvSaturation() > 100;
        const QColor g = grey.pixelColor(x, y);
        drawn |= g.alpha() > 0;
        QVERIFY2(g.alpha() == 0 || g.hsvSaturation() < 10, "a disabled glyph is grey");
      }
    }
    QVERIFY(coloured);
    // A disabled glyph with nothing drawn would pass the check for grey at every pixel, so at
    // least one visible pixel is asked for.
    QVERIFY(drawn);
    QVERIFY(!ProgramIcon().isNull());
  }

  // The sizes are 11 pixels times dpi / 96, rounded to the nearest: 120 gives 13.75 and so 14, 144
  // gives 16.5 and so 17, 72 gives 8.25 and so 8.
  void WindowFontFollowsTheScreenResolution_data() {
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pixels");
    QTest::newRow("96 dpi, the design") << 96.0 << 11;
    QTest::newRow("120 dpi") << 120.0 << 14;
    QTest::newRow("144 dpi rounds the half up") << 144.0 << 17;
    QTest::newRow("72 dpi") << 72.0 << 8;
  }
  void WindowFontFollowsTheScreenResolution() {
    QFETCH(double, dpi);
    QFETCH(int, pixels);
    QCOMPARE(WindowFontPixelSize(dpi), pixels);
    QCOMPARE(WindowFont(dpi).pixelSize(), pixels);
  }

  // Each size is multiplied by text height / 13 and rounded, not cut: 20 * 20 / 13 is 30.8 and
  // gives 31, 472 * 15 / 13 is 544.6 and gives 545, while 75 * 16 / 13 is 92.3 and gives 92.
  void LayoutScalesByTheTextHeight_data() {
    QTest::addColumn<int>("design");
    QTest::addColumn<int>("text_height");
    QTest::addColumn<int>("pixels");
    QTest::newRow("design height changes nothing") << 688 << 13 << 688;
    QTest::newRow("button width at 16") << 75 << 16 << 92;
    QTest::newRow("grid row height at 20") << 20 << 20 << 31;
    QTest::newRow("client height at 15") << 472 << 15 << 545;
  }
  void LayoutScalesByTheTextHeight() {
    QFETCH(int, design);
    QFETCH(int, text_height);
    QFETCH(int, pixels);
    QCOMPARE(MulDiv(design, text_height, kDesignTextHeight), pixels);
  }
};

}  // namespace mutatesto

// Written out instead of using QTEST_MAIN, because the tests need a TApplication for the title and
// for catching failures. It is built first, since widgets cannot exist without an application
// object, and qExec's result becomes the exit code, not zero when a test fails.
int main(int argc, char* argv[]) {
  mutatesto::TApplication application(argc, argv);
  mutatesto::ToolkitTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ToolkitTest.moc"
