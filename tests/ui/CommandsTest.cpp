// SPDX-License-Identifier: GPL-3.0-or-later
// The window's commands driven through its real buttons, dialogs and keys: the states they
// lead to, what they show, and what they leave alone.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CharacterSet.h"
#include "FileDialogDriver.h"
#include "LiveWindow.h"
#include "LongWork.h"
#include "ModalBoxes.h"
#include "ProcessCharacterSet.h"
#include "ProgressIndicator.h"
#include "SubstitutionPass.h"
#include "TApplication.h"
#include "TBitBtn.h"
#include "TCheckBox.h"
#include "TMemo.h"
#include "TStringGrid.h"
#include "Unit1.h"

namespace mutatesto {
namespace {

using test::FileDialogAnswer;
using test::LiveWindow;
using test::SeenBox;

const QString kReplaced = QStringLiteral("Ho sostituito la stringa");
const QString kUndone = QStringLiteral("Ho annullato la sostituzione");
const QString kNotFound = QStringLiteral("Elemento non trovato");

// While it lives, this process may take only `room` bytes of address space more than it
// has now.
class AddressSpaceLimit final {
 public:
  explicit AddressSpaceLimit(std::size_t room) {
    ::getrlimit(RLIMIT_AS, &former_);
    const rlimit limit{AddressSpaceInUse() + room, former_.rlim_max};
    ::setrlimit(RLIMIT_AS, &limit);
  }
  ~AddressSpaceLimit() { ::setrlimit(RLIMIT_AS, &former_); }
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

 private:
  static std::size_t AddressSpaceInUse() {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("VmSize:")) {
        return line.mid(7).trimmed().split(' ').front().toULongLong() * 1024;
      }
    }
    return 0;
  }

  rlimit former_{};
};

// Counts the paints and the showings of a widget.
class PaintCounter final : public QObject {
 public:
  explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
  int count = 0;
  int shown = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    if (event->type() == QEvent::Show) ++shown;
    return QObject::eventFilter(watched, event);
  }
};

// Where the memo's caret, selection and view stand.
struct MemoView {
  long anchor = 0;
  long caret = 0;
  long first_line = 0;
  long x_offset = 0;
  friend bool operator==(const MemoView&, const MemoView&) = default;
};

MemoView ViewOf(const TMemo& memo) {
  return {memo.SendScintilla(QsciScintillaBase::SCI_GETANCHOR),
          memo.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS),
          memo.SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE),
          memo.SendScintilla(QsciScintillaBase::SCI_GETXOFFSET)};
}

char* toString(const MemoView& view) {
  return QTest::toString(QStringLiteral("anchor %1, caret %2, first line %3, x offset %4")
                             .arg(view.anchor)
                             .arg(view.caret)
                             .arg(view.first_line)
                             .arg(view.x_offset));
}

// Whether another open file description could take an exclusive flock lock on the file now:
// false while the window still holds it open under its lock.
bool FileIsFree(const QString& path) {
  const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool free = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
  ::close(descriptor);
  return free;
}

// Lines long and many enough that the memo's view scrolls both ways.
QByteArray LinesThatScroll() {
  QByteArray lines;
  for (int line = 1; line <= 300; ++line) {
    lines += "riga " + QByteArray::number(line) + ' ' + QByteArray(200, 'x') + "\r\n";
  }
  return lines;
}

// Selects, with the keys, the last two lines of the memo's text and the rest of the one
// before them, from the end of the text: the view then shows the end, scrolled sideways.
void SelectTheLastLines(LiveWindow& window) {
  window.Click(window.form.Memo->viewport());
  window.Press(Qt::Key_End, Qt::ControlModifier);
  window.Press(Qt::Key_Up, Qt::ShiftModifier);
  window.Press(Qt::Key_Up, Qt::ShiftModifier);
  window.Press(Qt::Key_End, Qt::ShiftModifier);
}

// A flock lock on the file (LOCK_SH or LOCK_EX; none for 0), taken through an open file
// description of its own as another copy of the program takes it, and held while the object
// lives.
class LockHeldElsewhere final {
 public:
  LockHeldElsewhere(const QString& path, int operation)
      : descriptor_(operation == 0
                        ? -1
                        : ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {
    holds_ = descriptor_ >= 0 && ::flock(descriptor_, operation | LOCK_NB) == 0;
  }
  ~LockHeldElsewhere() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  LockHeldElsewhere(const LockHeldElsewhere&) = delete;
  LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;

  [[nodiscard]] bool holds() const { return holds_; }

 private:
  int descriptor_;
  bool holds_ = false;
};

// The files every start state can reach: a.txt holds "uno" for the pair uno -> 1, b.txt
// has a lone LF, vuoto.txt is empty, tubo.txt is a pipe, pieno.txt leads to a full disk and
// enorme.txt is a byte longer than the memo can hold (sparse, so it costs no room).
// A text whose third line is longer than the memo shows as one display line: words of one-,
// two- and four-byte characters, with CR LF between the lines.
QByteArray LongLineText() {
  QByteArray text("prima\r\nseconda\r\n");
  const QByteArray words("perch\xc3\xa9 cos\xc3\xac \xf0\x9f\x98\x80 parola, ");
  while (text.size() < 300000) text += words;
  return text;
}

void WriteTestFiles(LiveWindow& window) {
  window.WriteFile(QStringLiteral("a.txt"), "uno due\r\n");
  window.WriteFile(QStringLiteral("b.txt"), "tre\nquattro");
  window.WriteFile(QStringLiteral("vuoto.txt"), "");
  window.WriteFile(QStringLiteral("lunga.txt"), LongLineText());
  ::mkfifo(QFile::encodeName(window.Path(QStringLiteral("tubo.txt"))).constData(), 0600);
  QFile::link(QStringLiteral("/dev/full"), window.Path(QStringLiteral("pieno.txt")));
  QFile huge(window.WriteFile(QStringLiteral("enorme.txt"), ""));
  QVERIFY(huge.resize(qint64{std::numeric_limits<std::int32_t>::max()} + 1));
}

// Selects the whole text in the memo and deletes it, with the keys.
void EmptyMemoByHand(LiveWindow& window) {
  window.Click(window.form.Memo->viewport());
  window.Press(Qt::Key_A, Qt::ControlModifier);
  window.Press(Qt::Key_Delete);
}

// Brings a fresh window into a start state through its own buttons, dialogs and keys. A
// start state ending in ", ignoring case" is the one before it with the box ticked last.
void Reach(LiveWindow& window, const QString& start) {
  TForm1& form = window.form;
  const QLatin1String ignoring_case(", ignoring case");
  if (start.endsWith(ignoring_case)) {
    Reach(window, start.chopped(ignoring_case.size()));
    window.Click(form.IgnoraMaiuscole);
    return;
  }
  const QString a = window.Path(QStringLiteral("a.txt"));
  const QString empty = window.Path(QStringLiteral("vuoto.txt"));
  if (start == QLatin1String("NoFile")) return;
  if (start == QLatin1String("NoFileMemoOn")) {
    window.Open(window.Path(QStringLiteral("manca.txt")));
    window.TypeIntoMemo(QStringLiteral("a mano"));
    return;
  }
  if (start == QLatin1String("FileLoaded, a long line typed at its end")) {
    window.Open(window.Path(QStringLiteral("lunga.txt")));
    window.Click(form.Memo->viewport());
    window.Press(Qt::Key_End, Qt::ControlModifier);
    window.Type(QStringLiteral("\u00e8"));
    return;
  }
  window.Open(start == QLatin1String("FileLoaded, empty file") ? empty : a);
  if (start == QLatin1String("FileLoaded, empty grid")) return;
  window.TypePair(1, QStringLiteral("uno"), QStringLiteral("1"));
  if (start == QLatin1String("FileLoaded") || start == QLatin1String("FileLoaded, empty file")) {
    return;
  }
  if (start == QLatin1String("FileLoaded, emptied text")) return EmptyMemoByHand(window);
  window.Click(form.BtnOk);
  if (start == QLatin1String("NoFile, after Cancella")) {
    window.Click(form.BtnCancella);
    return;
  }
  if (start == QLatin1String("FileLoadedReverseOn")) return;
  if (start == QLatin1String("FileLoadedReverseOn, emptied text")) return EmptyMemoByHand(window);
  // "FileLoadedReverseOn, opened again" or "FileLoadedReverseOn, empty file opened"
  window.Open(start == QLatin1String("FileLoadedReverseOn, empty file opened") ? empty : a);
}

// The button an event presses and, for "open ..." and "save ...", how its dialog is answered.
struct Command {
  TBitBtn* button = nullptr;
  bool dialog = false;
  FileDialogAnswer answer;
};

Command CommandFor(LiveWindow& window, const QString& event) {
  TForm1& form = window.form;
  Command command;
  const std::pair<const char*, TBitBtn*> buttons[] = {{"Salva", form.BtnSalva},
                                                      {"Ok", form.BtnOk},
                                                      {"Annulla", form.BtnAnnulla},
                                                      {"Cancella", form.BtnCancella},
                                                      {"Chiudi", form.BtnChiudi}};
  for (const auto& [name, button] : buttons) {
    if (event == QLatin1String(name)) {
      command.button = button;
      return command;
    }
  }

  command.button = event.startsWith(QLatin1String("open")) ? form.BtnApri : form.BtnSalva;
  command.dialog = true;
  command.answer = FileDialogAnswer::Cancel();
  const struct {
    const char* event;
    const char* typed;
  } answers[] = {
      {"open a.txt", "a.txt"},
      {"open b.txt", "b.txt"},
      {"open a missing file", "manca.txt"},
      {"open a pipe", "tubo.txt"},
      {"open a file too long for the memo", "enorme.txt"},
      {"save", "salvato.txt"},
      {"save to a full disk", "pieno.txt"},
      {"save into a missing folder", "manca/salvato.txt"},
  };
  for (const auto& answer : answers) {
    if (event == QLatin1String(answer.event)) {
      command.answer = FileDialogAnswer::Type(window.Path(QLatin1String(answer.typed)));
    }
  }
  return command;
}

// Presses the button as the user would: "click", "access key" (Alt and the underlined
// letter), "Enter" (on the focused button, or with no control focused for "&Apri...")
// or "Esc" (with no control focused, for "Ca&ncella").
void PressBy(LiveWindow& window, TBitBtn* button, const QString& via) {
  if (via == QLatin1String("click")) {
    window.Click(button);
  } else if (via == QLatin1String("access key")) {
    window.Press(button->AccessKey().unicode(), Qt::AltModifier);
  } else if (via == QLatin1String("Enter")) {
    if (button == window.form.BtnApri) {
      window.FocusWindow();
    } else {
      button->setFocus();
    }
    window.Press(Qt::Key_Return);
  } else if (via == QLatin1String("Esc")) {
    window.FocusWindow();
    window.Press(Qt::Key_Escape);
  } else {
    QFAIL(qPrintable(QStringLiteral("no such way: ") + via));
  }
}

std::vector<SeenBox> BoxesSince(const LiveWindow& window, std::size_t before) {
  return {window.boxes.Seen().begin() + static_cast<std::ptrdiff_t>(before),
          window.boxes.Seen().end()};
}

// Notes the cursor shape whenever the memo gets a new text, -1 for the usual cursor.
class CursorAtTextChange final {
 public:
  explicit CursorAtTextChange(TMemo& memo)
      : connection_(QObject::connect(&memo, &QsciScintilla::textChanged, &memo, [this] {
          const QCursor* cursor = QApplication::overrideCursor();
          shapes.push_back(cursor != nullptr ? int(cursor->shape()) : -1);
        })) {}
  ~CursorAtTextChange() { QObject::disconnect(connection_); }
  CursorAtTextChange(const CursorAtTextChange&) = delete;
  CursorAtTextChange& operator=(const CursorAtTextChange&) = delete;

  std::vector<int> shapes;

 private:
  QMetaObject::Connection connection_;
};

// The other end of a pipe, read on a thread of its own as another program would. While the
// program writes more than the pipe holds, its thread is blocked in write(2); then the
// reader notes which cursor the program shows.
class PipeReader final {
 public:
  explicit PipeReader(const QString& path)
      : descriptor_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK)) {
    thread_ = std::thread([this] { Read(); });
  }
  ~PipeReader() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;

  // Waits until the writer has closed the pipe; returns the bytes that arrived.
  QByteArray Finish() {
    if (thread_.joinable()) thread_.join();
    return received_;
  }
  [[nodiscard]] int ShapeWhileWriting() const { return shape_; }

 private:
  void Read() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char buffer[4096];
    while (descriptor_ >= 0 && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{descriptor_, POLLIN, 0};
      ::poll(&ready, 1, 10);
      const ssize_t count = ::read(descriptor_, buffer, sizeof buffer);
      if (count > 0) {
        if (received_.isEmpty()) {
          const QCursor* cursor = QGuiApplication::overrideCursor();
          shape_ = cursor != nullptr ? int(cursor->shape()) : -1;
        }
        received_.append(buffer, count);
      } else if (count == 0 && !received_.isEmpty()) {
        return;  // the writer closed its end
      } else if (stop_) {
        return;
      }
    }
  }

  int descriptor_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> shape_{-2};
  QByteArray received_;
};

}  // namespace

class CommandsTest final : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() {
    QVERIFY(QApplication::overrideCursor() == nullptr);
    LongWork::SetIndicatorDelay(1000);
  }

  // Every transition of the window and every event that keeps its state, from each start
  // state, through the real buttons. {dir} stands for the test folder.
  void CommandsMoveTheWindowBetweenStates_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("via");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QByteArray>("memo");
    QTest::addColumn<QString>("box");

    const QString a = QStringLiteral("{dir}/a.txt");
    const QString b = QStringLiteral("{dir}/b.txt");
    const QString saved = QStringLiteral("{dir}/salvato.txt");
    const QByteArray text_a("uno due\r\n");
    const QByteArray text_b("tre\r\nquattro");
    const QByteArray replaced("1 due\r\n");
    const QByteArray by_hand("a mano");
    const QString missing = QStringLiteral("Cannot open file {dir}/manca.txt.");
    const QString pipe = QStringLiteral("Cannot open file {dir}/tubo.txt.");
    const QString too_long = QStringLiteral("Text exceeds memo capacity.");
    const QString full = QStringLiteral("Stream write error.");
    const QString no_folder = QStringLiteral("Cannot create file {dir}/manca/salvato.txt.");
    const QString none;

    auto row = [](const QString& start, const char* event, const char* via, const char* state,
                  const QString& status, const QByteArray& memo, const QString& box) {
      const QString name = QStringLiteral("%1 | %2 | %3").arg(start, event, via);
      QTest::newRow(qPrintable(name)) << start << event << via << state << status << memo << box;
    };

    QString s = QStringLiteral("NoFile");
    row(s, "open a.txt", "click", "FileLoaded", a, text_a, none);
    row(s, "open a.txt", "access key", "FileLoaded", a, text_a, none);
    row(s, "open a.txt", "Enter", "FileLoaded", a, text_a, none);
    row(s, "open a missing file", "click", "NoFileMemoOn", none, "", missing);
    row(s, "open a pipe", "access key", "NoFileMemoOn", none, "", pipe);
    row(s, "open a file too long for the memo", "click", "NoFileMemoOn", none, "", too_long);
    row(s, "open, cancelled", "click", "NoFile", none, "", none);
    row(s, "open, cancelled", "Enter", "NoFile", none, "", none);
    row(s, "Salva", "access key", "NoFile", none, "", none);
    row(s, "Ok", "click", "NoFile", none, "", none);
    row(s, "Annulla", "access key", "NoFile", none, "", none);
    row(s, "Cancella", "Esc", "NoFile", none, "", none);
    row(s, "Chiudi", "click", "closed", none, "", none);

    s = QStringLiteral("NoFile, after Cancella");
    row(s, "open b.txt", "click", "FileLoaded", b, text_b, none);
    row(s, "open a missing file", "click", "NoFileMemoOn", none, "", missing);
    row(s, "Ok", "access key", "NoFile", none, "", none);

    s = QStringLiteral("NoFileMemoOn");
    row(s, "open a.txt", "click", "FileLoaded", a, text_a, none);
    row(s, "open a missing file", "click", "NoFileMemoOn", none, by_hand, missing);
    row(s, "open, cancelled", "access key", "NoFileMemoOn", none, by_hand, none);
    row(s, "Salva", "click", "NoFileMemoOn", none, by_hand, none);
    row(s, "Ok", "access key", "NoFileMemoOn", none, by_hand, none);
    row(s, "Cancella", "click", "NoFileMemoOn", none, by_hand, none);
    row(s, "Cancella", "Esc", "NoFileMemoOn", none, by_hand, none);
    row(s, "Chiudi", "access key", "closed", none, by_hand, none);

    s = QStringLiteral("FileLoaded");
    row(s, "open b.txt", "click", "FileLoaded", b, text_b, none);
    row(s, "open a missing file", "click", "FileLoaded", a, text_a, missing);
    row(s, "open a pipe", "click", "FileLoaded", a, text_a, pipe);
    row(s, "open, cancelled", "click", "FileLoaded", a, text_a, none);
    row(s, "save", "click", "FileLoaded", saved, text_a, none);
    row(s, "save", "access key", "FileLoaded", saved, text_a, none);
    row(s, "save", "Enter", "FileLoaded", saved, text_a, none);
    row(s, "save, cancelled", "access key", "FileLoaded", a, text_a, none);
    row(s, "save to a full disk", "click", "FileLoaded", a, text_a, full);
    row(s, "save into a missing folder", "click", "FileLoaded", a, text_a, no_folder);
    row(s, "Ok", "click", "FileLoadedReverseOn", kReplaced, replaced, none);
    row(s, "Ok", "access key", "FileLoadedReverseOn", kReplaced, replaced, none);
    row(s, "Ok", "Enter", "FileLoadedReverseOn", kReplaced, replaced, none);
    row(s, "Annulla", "access key", "FileLoaded", a, text_a, none);
    row(s, "Cancella", "click", "NoFile", none, "", none);
    row(s, "Cancella", "access key", "NoFile", none, "", none);
    row(s, "Cancella", "Esc", "NoFile", none, "", none);
    row(s, "Chiudi", "click", "closed", a, text_a, none);

    // The memo shows the long line cut; what it holds and saves is the text.
    s = QStringLiteral("FileLoaded, a long line typed at its end");
    const QByteArray long_line_typed = LongLineText() + "\xc3\xa8";
    const QString long_line = QStringLiteral("{dir}/lunga.txt");
    row(s, "save", "click", "FileLoaded", saved, long_line_typed, none);
    row(s, "Cancella", "click", "NoFile", none, "", none);

    s = QStringLiteral("FileLoaded, empty grid");
    row(s, "Ok", "click", "FileLoaded", a, text_a, kNotFound);
    row(s, "Ok", "access key", "FileLoaded", a, text_a, kNotFound);

    s = QStringLiteral("FileLoadedReverseOn");
    row(s, "open b.txt", "click", "FileLoadedReverseOn", b, text_b, none);
    row(s, "open a missing file", "click", "FileLoadedReverseOn", kReplaced, replaced, missing);
    row(s, "open a file too long for the memo", "access key", "FileLoadedReverseOn", kReplaced,
        replaced, too_long);
    row(s, "open, cancelled", "click", "FileLoadedReverseOn", kReplaced, replaced, none);
    row(s, "save", "click", "FileLoadedReverseOn", saved, replaced, none);
    row(s, "save, cancelled", "click", "FileLoadedReverseOn", kReplaced, replaced, none);
    row(s, "save to a full disk", "access key", "FileLoadedReverseOn", kReplaced, replaced, full);
    row(s, "Ok", "click", "FileLoadedReverseOn", kReplaced, replaced, kNotFound);
    row(s, "Annulla", "click", "FileLoaded", kUndone, text_a, none);
    row(s, "Annulla", "access key", "FileLoaded", kUndone, text_a, none);
    row(s, "Annulla", "Enter", "FileLoaded", kUndone, text_a, none);
    row(s, "Cancella", "click", "NoFile", none, "", none);
    row(s, "Cancella", "Esc", "NoFile", none, "", none);
    row(s, "Chiudi", "click", "closed", kReplaced, replaced, none);

    s = QStringLiteral("FileLoadedReverseOn, opened again");
    row(s, "Ok", "click", "FileLoadedReverseOn", kReplaced, replaced, none);
    row(s, "Annulla", "click", "FileLoadedReverseOn", a, text_a, kNotFound);
    row(s, "Annulla", "access key", "FileLoadedReverseOn", a, text_a, kNotFound);

    // An empty text, opened or emptied by hand: every pass finds nothing, exact or not.
    const QString empty = QStringLiteral("{dir}/vuoto.txt");
    for (const QString& how : {QString(), QStringLiteral(", ignoring case")}) {
      s = QStringLiteral("FileLoaded, empty file") + how;
      row(s, "Ok", "click", "FileLoaded", empty, "", kNotFound);
      row(s, "Ok", "access key", "FileLoaded", empty, "", kNotFound);
      s = QStringLiteral("FileLoaded, emptied text") + how;
      row(s, "Ok", "click", "FileLoaded", a, "", kNotFound);
      row(s, "Ok", "access key", "FileLoaded", a, "", kNotFound);
      s = QStringLiteral("FileLoadedReverseOn, empty file opened") + how;
      row(s, "Ok", "access key", "FileLoadedReverseOn", empty, "", kNotFound);
      row(s, "Annulla", "click", "FileLoadedReverseOn", empty, "", kNotFound);
      row(s, "Annulla", "access key", "FileLoadedReverseOn", empty, "", kNotFound);
      s = QStringLiteral("FileLoadedReverseOn, emptied text") + how;
      row(s, "Ok", "click", "FileLoadedReverseOn", kReplaced, "", kNotFound);
      row(s, "Annulla", "click", "FileLoadedReverseOn", kReplaced, "", kNotFound);
      row(s, "Annulla", "access key", "FileLoadedReverseOn", kReplaced, "", kNotFound);
    }
  }
  void CommandsMoveTheWindowBetweenStates() {
    QFETCH(QString, start);
    QFETCH(QString, event);
    QFETCH(QString, via);
    QFETCH(QString, state);
    QFETCH(QString, status);
    QFETCH(QByteArray, memo);
    QFETCH(QString, box);
    LiveWindow window;
    QVERIFY(window.active);
    WriteTestFiles(window);
    Reach(window, start);
    QCOMPARE(test::WindowStateOf(window.form), start.section(u',', 0, 0));
    QCOMPARE(window.dialogs.Pending(), std::size_t(0));
    const test::GridAndTick kept = test::GridAndTickOf(window.form);
    const std::size_t boxes_before = window.boxes.Seen().size();
    const std::size_t dialogs_before = window.dialogs.Seen().size();

    const Command command = CommandFor(window, event);
    if (command.dialog) window.dialogs.Then(command.answer);
    PressBy(window, command.button, via);

    const QString dir = window.folder.path();
    QCOMPARE(test::WindowStateOf(window.form), state);
    QCOMPARE(window.Status(), QString(status).replace(QLatin1String("{dir}"), dir));
    QCOMPARE(QByteArray::fromStdString(window.MemoText()), memo);
    QCOMPARE(window.dialogs.Seen().size(), dialogs_before + (command.dialog ? 1 : 0));
    QCOMPARE(window.dialogs.Pending(), std::size_t(0));
    const std::vector<SeenBox> boxes = BoxesSince(window, boxes_before);
    QStringList texts;
    for (const SeenBox& seen : boxes) texts << seen.text;
    const QStringList expected_box =
        box.isEmpty() ? QStringList()
                      : QStringList{QString(box).replace(QLatin1String("{dir}"), dir)};
    QCOMPARE(texts, expected_box);
    for (const SeenBox& seen : boxes) {
      QCOMPARE(seen.title, ApplicationTitle());
      QCOMPARE(seen.icon, box == kNotFound ? QMessageBox::NoIcon : QMessageBox::Critical);
      QVERIFY(!seen.busy_cursor);
    }
    QVERIFY(test::GridAndTickOf(window.form) == kept);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // The memo repaints again, whether its text changed or a command failed.
    QVERIFY(window.form.Memo->updatesEnabled());
    if (event == QLatin1String("save")) {
      QCOMPARE(LiveWindow::ReadFile(window.Path(QStringLiteral("salvato.txt"))), memo);
    }
  }

  // The pairs and the tick outlive "Ca&ncella", unusable, and work again after the next open.
  void GridAndTickSurviveCancellaAndServeTheNextOpen() {
    LiveWindow window;
    TForm1& form = window.form;
    window.Open(window.WriteFile(QStringLiteral("a.txt"), "uno due\r\n"));
    window.TypePair(1, QStringLiteral("uno"), QStringLiteral("1"));
    window.TypePair(2, QStringLiteral("due"), QStringLiteral("2"));
    window.TypePair(3, QStringLiteral("tre"), QStringLiteral("3"));
    window.Click(form.IgnoraMaiuscole);
    QVERIFY(form.IgnoraMaiuscole->Checked());
    QCOMPARE(form.Ricerca->RowCount(), 5);
    const test::GridAndTick typed = test::GridAndTickOf(form);

    window.Click(form.BtnCancella);

    QCOMPARE(test::WindowStateOf(form), QStringLiteral("NoFile"));
    QVERIFY(test::GridAndTickOf(form) == typed);
    QCOMPARE(form.Ricerca->Cell(0, 0), std::string("Trova"));
    QCOMPARE(form.Ricerca->Cell(1, 0), std::string("Sostituisci"));
    window.ClickCell(0, 1);
    window.Type(QStringLiteral("x"));
    window.Press(Qt::Key_F2);
    QVERIFY(!form.Ricerca->EditorMode());
    QVERIFY(test::GridAndTickOf(form) == typed);

    window.Open(window.WriteFile(QStringLiteral("b.txt"), "UNO, DUE, TRE\r\n"));

    QCOMPARE(test::WindowStateOf(form), QStringLiteral("FileLoaded"));
    QVERIFY(test::GridAndTickOf(form) == typed);
    window.Press(Qt::Key_O, Qt::AltModifier);
    QCOMPARE(window.MemoText(), std::string("1, 2, 3\r\n"));
    QCOMPARE(window.Status(), kReplaced);
    window.ClickCell(1, 3);
    window.Press(Qt::Key_Down);
    window.Type(QStringLiteral("q"));
    QCOMPARE(form.Ricerca->Cell(1, 4), std::string("q"));
    QCOMPARE(window.BoxTexts(), QStringList());
  }

  // The grid holds every keystroke at once, so a pass started by its access key sees a
  // cell whose editor is still open.
  void PassReadsACellWhoseEditorIsStillOpen_data() {
    QTest::addColumn<int>("last_col");
    QTest::newRow("replacement still being typed") << 1;
    QTest::newRow("find text still being typed") << 0;
  }
  void PassReadsACellWhoseEditorIsStillOpen() {
    QFETCH(int, last_col);
    LiveWindow window;
    TForm1& form = window.form;
    window.Open(window.WriteFile(QStringLiteral("a.txt"), "uno due\r\n"));
    const QString texts[] = {QStringLiteral("uno"), QStringLiteral("1")};
    const int first_col = 1 - last_col;
    window.ClickCell(first_col, 1);
    window.Type(texts[first_col]);
    window.Press(Qt::Key_Return);
    window.ClickCell(last_col, 1);
    window.Type(texts[last_col]);
    QVERIFY(form.Ricerca->EditorMode());

    window.Press(Qt::Key_O, Qt::AltModifier);

    QCOMPARE(window.MemoText(), std::string("1 due\r\n"));
    QCOMPARE(window.Status(), kReplaced);
    QCOMPARE(test::WindowStateOf(form), QStringLiteral("FileLoadedReverseOn"));
    QVERIFY(form.Ricerca->EditorMode());
  }

  // The memo's own edits are part of the text a pass reads, and they leave the status alone.
  void PassWorksOnTheMemoAsEditedByHand() {
    LiveWindow window;
    window.Open(window.WriteFile(QStringLiteral("a.txt"), "uno due\r\n"));
    window.TypePair(1, QStringLiteral("uno"), QStringLiteral("1"));
    window.TypeIntoMemo(QStringLiteral("uno "));
    QCOMPARE(window.MemoText(), std::string("uno uno due\r\n"));

    window.Click(window.form.BtnOk);
    QCOMPARE(window.MemoText(), std::string("1 1 due\r\n"));
    window.TypeIntoMemo(QStringLiteral("uno"));

    QCOMPARE(window.Status(), kReplaced);
    window.Click(window.form.BtnAnnulla);
    QCOMPARE(window.MemoText(), std::string("unouno uno due\r\n"));
    QCOMPARE(window.Status(), kUndone);
  }

  // The window keeps what it compiled from the table for the next pass the same way, but
  // every pass runs the grid and the case box as they stand at that moment.
  void EachPassRunsTheGridAndTheBoxAsTheyStand_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("memo");
    QTest::newRow("nothing changed") << QStringLiteral("none") << QByteArray("Uno 1\r\n");
    QTest::newRow("a replace cell typed again")
        << QStringLiteral("cell") << QByteArray("Uno 2\r\n");
    QTest::newRow("a row added") << QStringLiteral("row") << QByteArray("U 1\r\n");
    QTest::newRow("the case box ticked") << QStringLiteral("box") << QByteArray("1 1\r\n");
  }
  void EachPassRunsTheGridAndTheBoxAsTheyStand() {
    QFETCH(QString, change);
    QFETCH(QByteArray, memo);
    LiveWindow window;
    TForm1& form = window.form;
    window.Open(window.WriteFile(QStringLiteral("a.txt"), "Uno uno\r\n"));
    window.TypePair(1, QStringLiteral("uno"), QStringLiteral("1"));
    window.Click(form.BtnOk);
    QCOMPARE(window.MemoText(), std::string("Uno 1\r\n"));
    window.Click(form.BtnAnnulla);
    QCOMPARE(window.MemoText(), std::string("Uno uno\r\n"));

    if (change == QLatin1String("cell"))
      window.TypePair(1, QStringLiteral("uno"), QStringLiteral("2"));
    if (change == QLatin1String("row"))
      window.TypePair(2, QStringLiteral("Uno"), QStringLiteral("U"));
    if (change == QLatin1String("box")) window.Click(form.IgnoraMaiuscole);
    window.Click(form.BtnOk);

    QCOMPARE(window.MemoText(), memo.toStdString());
    QCOMPARE(window.Status(), kReplaced);
  }

  // "Ann&ulla" goes off after one reverse pass even when another would change the text.
  void OkTwiceKeepsAnnullaOnAndOneAnnullaTurnsItOff() {
    LiveWindow window;
    TForm1& form = window.form;
    window.Open(window.WriteFile(QStringLiteral("x.txt"), "x"));
    window.TypePair(1, QStringLiteral("x"), QStringLiteral("xx"));

    window.Click(form.BtnOk);
    window.Click(form.BtnOk);
    QCOMPARE(window.MemoText(), std::string("xxxx"));
    QCOMPARE(test::WindowStateOf(form), QStringLiteral("FileLoadedReverseOn"));

    window.Click(form.BtnAnnulla);
    QCOMPARE(window.MemoText(), std::string("xx"));
    QCOMPARE(test::WindowStateOf(form), QStringLiteral("FileLoaded"));
    QCOMPARE(window.Status(), kUndone);
  }

  // The whole tool as a user meets it: open, pairs typed with keys, both passes, saves.
  void OpenTypeRunBothWaysAndSaveWritesTheExpectedBytes() {
    LiveWindow window;
    TForm1& form = window.form;
    const QByteArray original("Il gatto e il cane.\nIL GATTO dorme.");
    const QString letter = window.WriteFile(QStringLiteral("lettera.txt"), original);

    window.dialogs.ThenType(window.Path(QStringLiteral("lettera")));
    window.FocusWindow();
    window.Press(Qt::Key_Return);
    QCOMPARE(window.Status(), letter);
    QCOMPARE(window.MemoText(), std::string("Il gatto e il cane.\r\nIL GATTO dorme."));

    window.TypePair(1, QStringLiteral("gatto"), QStringLiteral("micio"));
    window.TypePair(2, QStringLiteral("cane"), QStringLiteral("fido"));
    window.TypePair(3, QStringLiteral("dorme"), QStringLiteral("veglia"));
    QCOMPARE(form.Ricerca->RowCount(), 5);
    form.IgnoraMaiuscole->setFocus();
    window.Press(Qt::Key_Space);
    QVERIFY(form.IgnoraMaiuscole->Checked());

    window.Press(Qt::Key_O, Qt::AltModifier);
    QCOMPARE(window.Status(), kReplaced);
    const QByteArray forward("Il micio e il fido.\r\nIL micio veglia.");
    QCOMPARE(QByteArray::fromStdString(window.MemoText()), forward);

    window.dialogs.ThenType(window.Path(QStringLiteral("avanti")));
    window.Press(Qt::Key_S, Qt::AltModifier);
    const QString ahead = window.Path(QStringLiteral("avanti.txt"));
    QCOMPARE(window.Status(), ahead);
    QCOMPARE(LiveWindow::ReadFile(ahead), forward);

    window.Press(Qt::Key_U, Qt::AltModifier);
    QCOMPARE(window.Status(), kUndone);
    const QByteArray back("Il gatto e il cane.\r\nIL gatto dorme.");
    QCOMPARE(QByteArray::fromStdString(window.MemoText()), back);
    QVERIFY(!form.BtnAnnulla->isEnabled());

    window.dialogs.ThenType(window.Path(QStringLiteral("indietro.txt")));
    window.Click(form.BtnSalva);
    QCOMPARE(LiveWindow::ReadFile(window.Path(QStringLiteral("indietro.txt"))), back);
    QCOMPARE(LiveWindow::ReadFile(letter), original);
    QCOMPARE(window.BoxTexts(), QStringList());
    QCOMPARE(window.dialogs.Pending(), std::size_t(0));
  }

  // A file too large for the memory left fails to open and takes nothing away: the edited
  // text, the state and the status stay, so a later save cannot write an empty text.
  void OpenThatRunsOutOfMemoryKeepsTheEditedTextAndTheState() {
#if MUTATESTO_ADDRESS_SANITIZER
    QSKIP("AddressSanitizer reserves more address space than any limit leaves");
#endif
    LiveWindow window;
    TForm1& form = window.form;
    window.Open(window.WriteFile(QStringLiteral("a.txt"), "uno due\r\n"));
    window.TypePair(1, QStringLiteral("uno"), QStringLiteral("1"));
    window.Click(form.BtnOk);
    const std::size_t large_size = std::size_t{128} << 20;
    const QString large =
        window.WriteFile(QStringLiteral("grande.txt"),
                         QByteArray("tre\r\n").repeated(static_cast<int>(large_size / 5)));

    window.Click(form.Memo->viewport());
    window.Press(Qt::Key_Home, Qt::ControlModifier);
    window.Press(Qt::Key_Right);
    window.Press(Qt::Key_End, Qt::ShiftModifier);
    const MemoView view = ViewOf(*form.Memo);
    QCOMPARE(view, (MemoView{1, 5, 0, 0}));

    // Room to read the file, but not for the memo's copy of it beside the edited text.
    {
      const AddressSpaceLimit limit(large_size + large_size / 2);
      window.Open(large);
    }

    QCOMPARE(window.BoxTexts(), QStringList{QStringLiteral("Text exceeds memo capacity.")});
    QCOMPARE(window.MemoText(), std::string("1 due\r\n"));
    QCOMPARE(ViewOf(*form.Memo), view);
    QVERIFY(form.Memo->updatesEnabled());
    QVERIFY(FileIsFree(large));
    QCOMPARE(test::WindowStateOf(form), QStringLiteral("FileLoadedReverseOn"));
    QCOMPARE(window.Status(), kReplaced);
  }

  // A pass whose result is the text, or whose result the memo cannot take, leaves the memo as
  // it was: its text, caret, selection and view; the state and the status stay too. Rows that
  // undo each other find nothing, on a text run on one thread and on one large enough for
  // two. {n} is the size of the text in MiB; "room" the address space left for the pass, in
  // MiB (0: no limit).
  void PassThatChangesNothingLeavesTheMemoAlone_data() {
    QTest::addColumn<int>("mebibytes");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QString>("back");
    QTest::addColumn<int>("room");
    QTest::addColumn<QString>("box");
    const QString too_long = QStringLiteral("Text exceeds memo capacity.");
    QTest::newRow("rows that undo each other, short text")
        << 0 << QStringLiteral("dodici") << QStringLiteral("uno") << 0 << kNotFound;
    QTest::newRow("rows that undo each other, 16 MiB")
        << 16 << QStringLiteral("dodici") << QStringLiteral("uno") << 0 << kNotFound;
    QTest::newRow("rows that differ only at the end, undone")
        << 16 << QStringLiteral("uno due") << QStringLiteral("uno") << 0 << kNotFound;
    QTest::newRow("no room for the result's new text")
        << 128 << QStringLiteral("1") << QString() << 64 << too_long;
    QTest::newRow("the result outgrows the room of its new text")
        << 128 << QStringLiteral("uno uno uno uno") << QString() << 224 << too_long;
  }
  void PassThatChangesNothingLeavesTheMemoAlone() {
    QFETCH(int, mebibytes);
    QFETCH(QString, replace);
    QFETCH(QString, back);
    QFETCH(int, room);
    QFETCH(QString, box);
#if MUTATESTO_ADDRESS_SANITIZER
    if (room != 0) QSKIP("AddressSanitizer reserves more address space than any limit leaves");
#endif
    LiveWindow window;
    TForm1& form = window.form;
    const QByteArray line("uno due\r\n");
    const int lines = mebibytes == 0 ? 40 : (mebibytes << 20) / static_cast<int>(line.size());
    const QByteArray text = line.repeated(lines);
    window.Open(window.WriteFile(QStringLiteral("a.txt"), text));
    window.TypePair(1, QStringLiteral("uno"), replace);
    // The second row takes what the first one made back, up to the next line's "uno" when
    // the first row's text ends in it.
    if (!back.isEmpty()) window.TypePair(2, replace, back);
    window.Click(form.Memo->viewport());
    window.Press(Qt::Key_Home, Qt::ControlModifier);
    window.Press(Qt::Key_Down);
    window.Press(Qt::Key_Right);
    window.Press(Qt::Key_Down, Qt::ShiftModifier);
    const MemoView view = ViewOf(*form.Memo);
    QVERIFY(view.anchor != view.caret);
    const std::size_t boxes_before = window.boxes.Seen().size();

    {
      const std::optional<AddressSpaceLimit> limit =
          room == 0 ? std::nullopt
                    : std::optional<AddressSpaceLimit>(std::in_place, std::size_t(room) << 20);
      window.Click(form.BtnOk);
    }

    QStringList texts;
    for (const SeenBox& seen : BoxesSince(window, boxes_before)) texts << seen.text;
    QCOMPARE(texts, QStringList{box});
    QVERIFY(window.MemoText() == text.toStdString());
    QCOMPARE(ViewOf(*form.Memo), view);
    QVERIFY(form.Memo->updatesEnabled());
    QCOMPARE(test::WindowStateOf(form), QStringLiteral("FileLoaded"));
    QCOMPARE(window.Status(), window.Path(QStringLiteral("a.txt")));
  }

  // While a long pass runs off the window's thread, the window repaints and shows how much
  // of the text is done; a key typed meanwhile waits until the pass is over, and the text is what
  // the pass gives on its own.
  void LongPassRepaintsShowsItsStepAndHoldsInputUntilTheEnd() {
    LongWork::SetIndicatorDelay(0);
    LiveWindow window;
    TForm1& form = window.form;
    const QByteArray text = QByteArray("uno due tre\r\n").repeated(400000);
    window.Open(window.WriteFile(QStringLiteral("grande.txt"), text));
    // Rows that turn "uno" to upper case and back, an odd number of times.
    SubstitutionTable table;
    for (int row = 0; row < 41; ++row) {
      table.push_back(row % 2 == 0 ? SubstitutionPair{"uno", "UNO"}
                                   : SubstitutionPair{"UNO", "uno"});
    }
    form.Ricerca->SetRowCount(static_cast<int>(table.size()) + 2);
    for (std::size_t row = 0; row < table.size(); ++row) {
      form.Ricerca->SetCell(0, static_cast<int>(row) + 1, table[row].FindText);
      form.Ricerca->SetCell(1, static_cast<int>(row) + 1, table[row].ReplaceText);
    }
    const std::string expected = RunSubstitutionPass(text.toStdString(), table, Case::Exact,
                                                     PassDirection::Forward, CharacterSet::Utf8())
                                     .Text;
    PaintCounter paints(*form.Progress);
    std::string text_while_working;
    QString step_while_working;
    // The first step the indicator shows comes while the pass is still under way.
    const QMetaObject::Connection first_step =
        connect(form.Progress, &ProgressIndicator::StepChanged, this, [&](const QString& step) {
          if (!step_while_working.isEmpty()) return;
          step_while_working = step;
          form.Memo->setFocus();
          QTest::keyClick(form.Memo, Qt::Key_X);
          text_while_working = window.MemoText();
        });

    window.Click(form.BtnOk);
    disconnect(first_step);

    QCOMPARE(text_while_working, text.toStdString());
    // All rows run over one piece of the text after the other: the step tells how much.
    QVERIFY2(step_while_working.startsWith(QStringLiteral("Sostituzione: ")),
             qPrintable(step_while_working));
    QVERIFY(step_while_working.endsWith(QStringLiteral("% del testo…")));
    QVERIFY(paints.count > 0);
    QVERIFY(!form.Progress->isVisible());
    QCOMPARE(window.Status(), kReplaced);
    QCoreApplication::processEvents();
    QCOMPARE(window.MemoText(), "x" + expected);
  }

  // The memo takes an opened file's text only when it differs from its own text: a text
  // that equals it, also once its line breaks are made CR LF or once it is cut at its first
  // zero byte, leaves the caret, the selection and the view where they were; another text
  // goes in whole, with the caret at the start. Either way the memo repaints afterwards.
  void OpenedTextReplacesTheMemosOnlyWhenItDiffers_data() {
    QTest::addColumn<QByteArray>("memo_before");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("memo_after");

    const QByteArray lines = LinesThatScroll();
    QByteArray other_letter = lines;
    other_letter[3] = 'A';
    const QByteArray one_line_less = lines.left(lines.lastIndexOf("riga 300"));
    const QByteArray one_line_more = lines + "riga 301\r\n";

    QTest::newRow("the same bytes leave the memo alone") << lines << lines << lines;
    QTest::newRow("the same text once its LF breaks are CR LF leaves the memo alone")
        << lines << QByteArray(lines).replace("\r\n", "\n") << lines;
    QTest::newRow("the same text up to a zero byte leaves the memo alone")
        << lines << lines + QByteArray("\0coda", 5) << lines;
    QTest::newRow("an empty file leaves an empty memo alone")
        << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("a letter that differs replaces the text")
        << lines << other_letter << other_letter;
    QTest::newRow("a shorter file replaces the text") << lines << one_line_less << one_line_less;
    QTest::newRow("a longer file replaces the text") << lines << one_line_more << one_line_more;
    QTest::newRow("an empty file empties the memo") << lines << QByteArray() << QByteArray();
  }
  void OpenedTextReplacesTheMemosOnlyWhenItDiffers() {
    QFETCH(QByteArray, memo_before);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, memo_after);
    LiveWindow window;
    TForm1& form = window.form;
    window.Open(window.WriteFile(QStringLiteral("prima.txt"), memo_before));
    QCOMPARE(QByteArray::fromStdString(window.MemoText()), memo_before);
    if (!memo_before.isEmpty()) SelectTheLastLines(window);
    const MemoView before = ViewOf(*form.Memo);
    if (!memo_before.isEmpty()) {
      QVERIFY(before.anchor != before.caret);
      QVERIFY(before.first_line > 0);
      QVERIFY(before.x_offset > 0);
    }
    int text_changes = 0;
    const QMetaObject::Connection changed =
        connect(form.Memo, &QsciScintilla::textChanged, this, [&text_changes] { ++text_changes; });
    const QString path = window.WriteFile(QStringLiteral("dopo.txt"), file);

    window.Open(path);
    disconnect(changed);

    const bool alone = memo_after == memo_before;
    QCOMPARE(QByteArray::fromStdString(window.MemoText()), memo_after);
    QCOMPARE(text_changes, alone ? 0 : 1);
    QCOMPARE(ViewOf(*form.Memo), alone ? before : MemoView{});
    QVERIFY(form.Memo->updatesEnabled());
    QCOMPARE(window.Status(), path);
    QCOMPARE(test::WindowStateOf(form), QStringLiteral("FileLoaded"));
    QCOMPARE(window.BoxTexts(), QStringList());
  }

  // An open that fails and any save leave the memo as it was: its text, its caret, its
  // selection and its view, and it repaints; the file is free again afterwards. {path}
  // stands for the file's path; "lock" is a lock another copy of the program holds on it.
  void FailedOpenOrAnySaveLeavesTheMemoAlone_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("lock");
    QTest::addColumn<QString>("box");

    const QString cannot_open = QStringLiteral("Cannot open file {path}.");
    const QString cannot_create = QStringLiteral("Cannot create file {path}.");
    const auto row = [](const char* name, const char* command, const char* file, int lock,
                        const QString& box) {
      QTest::newRow(name) << command << file << lock << box;
    };
    row("open a missing file", "open", "manca.txt", 0, cannot_open);
    row("open a pipe", "open", "tubo.txt", 0, cannot_open);
    row("open a file another copy is writing", "open", "scritto.txt", LOCK_EX, cannot_open);
    row("open a file that ends before its length", "open", "corto.txt", 0, cannot_open);
    row("open a file too long for the memo", "open", "enorme.txt", 0,
        QStringLiteral("Text exceeds memo capacity."));
    row("save", "save", "salvato.txt", 0, QString());
    row("save over a file another copy is reading", "save", "letto.txt", LOCK_SH, cannot_create);
    row("save over a file another copy is writing", "save", "scritto.txt", LOCK_EX, cannot_create);
    row("save to a full disk", "save", "pieno.txt", 0, QStringLiteral("Stream write error."));
    row("save into a missing folder", "save", "manca/salvato.txt", 0, cannot_create);
  }
  void FailedOpenOrAnySaveLeavesTheMemoAlone() {
    QFETCH(QString, command);
    QFETCH(QString, name);
    QFETCH(int, lock);
    QFETCH(QString, box);
    LiveWindow window;
    TForm1& form = window.form;
    WriteTestFiles(window);
    const QByteArray other_copys("il testo di un'altra copia\r\n");
    window.WriteFile(QStringLiteral("letto.txt"), other_copys);
    window.WriteFile(QStringLiteral("scritto.txt"), other_copys);
    // Files in sysfs report a length of one page and hold far less.
    const QString sysfs = QStringLiteral("/sys/devices/system/cpu/online");
    QFile::link(sysfs, window.Path(QStringLiteral("corto.txt")));
    const QString path = window.Path(name);
    if (name == QLatin1String("corto.txt") &&
        (!QFileInfo(sysfs).isFile() ||
         QFileInfo(sysfs).size() <= LiveWindow::ReadFile(sysfs).size())) {
      QSKIP("no file here is shorter than its length says");
    }
    const QByteArray lines = LinesThatScroll();
    const QString shown = window.WriteFile(QStringLiteral("prima.txt"), lines);
    window.Open(shown);
    SelectTheLastLines(window);
    const MemoView before = ViewOf(*form.Memo);
    QVERIFY(before.anchor != before.caret);
    QVERIFY(before.first_line > 0);
    QVERIFY(before.x_offset > 0);
    int text_changes = 0;
    const QMetaObject::Connection changed =
        connect(form.Memo, &QsciScintilla::textChanged, this, [&text_changes] { ++text_changes; });
    const bool open = command == QLatin1String("open");

    {
      const LockHeldElsewhere other_copy(path, lock);
      QVERIFY(lock == 0 || other_copy.holds());
      if (open) {
        window.Open(path);
      } else {
        window.Save(path);
      }
    }
    disconnect(changed);

    QCOMPARE(window.BoxTexts(),
             box.isEmpty() ? QStringList()
                           : QStringList{QString(box).replace(QLatin1String("{path}"), path)});
    QCOMPARE(QByteArray::fromStdString(window.MemoText()), lines);
    QCOMPARE(text_changes, 0);
    QCOMPARE(ViewOf(*form.Memo), before);
    QVERIFY(form.Memo->updatesEnabled());
    QCOMPARE(test::WindowStateOf(form), QStringLiteral("FileLoaded"));
    QCOMPARE(window.Status(), box.isEmpty() ? path : shown);
    if (!open && box.isEmpty()) QCOMPARE(LiveWindow::ReadFile(path), lines);
    if (lock != 0) QCOMPARE(LiveWindow::ReadFile(path), other_copys);
    if (QFileInfo(path).isFile()) QVERIFY(FileIsFree(path));
  }

  // An open and a pass fill the memo's new text off the window's thread, the open from the
  // file and the pass piece by piece as it makes it, and the memo shows its old text until it
  // takes the new one; so does a table long enough to be filtered, ignoring case too. A pass
  // that can only run over the whole text (such a table in a set with lead bytes) hands the
  // memo its result on the window's thread, in pieces; the rest of the window repaints
  // between them.
  void WindowRepaintsWhileTheMemoTakesInItsText_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("memo");
    QTest::newRow("a file opens") << QStringLiteral("open") << QByteArray("uno due\r\n");
    QTest::newRow("a pass runs") << QStringLiteral("pass") << QByteArray("1 due\r\n");
    QTest::newRow("a long table ignoring case runs")
        << QStringLiteral("pass long table ignoring case") << QByteArray("1 due\r\n");
    QTest::newRow("a long table with lead bytes runs")
        << QStringLiteral("pass long table with lead bytes") << QByteArray("1 due\r\n");
  }
  void WindowRepaintsWhileTheMemoTakesInItsText() {
    QFETCH(QString, command);
    QFETCH(QByteArray, memo);
    const bool pass = command.startsWith(QLatin1String("pass"));
    const bool in_pieces = command.endsWith(QLatin1String("with lead bytes"));
    if (in_pieces) {
      // GBK's lead bytes, and only 'a'..'z' with an upper-case form.
      std::array<unsigned char, 256> upper{};
      std::array<bool, 256> lead{};
      for (int byte = 0; byte < 256; ++byte) {
        upper[byte] = static_cast<unsigned char>(byte >= 'a' && byte <= 'z' ? byte - 0x20 : byte);
        lead[byte] = byte >= 0x81 && byte <= 0xFE;
      }
      SetProcessCharacterSet(CharacterSet::DoubleByte(upper, lead));
    }
    const auto renew = qScopeGuard([] { RenewProcessCharacterSet(); });
    LiveWindow window;
    TForm1& form = window.form;
    const QString a = window.WriteFile(QStringLiteral("a.txt"), "uno due\r\n");
    if (pass) {
      window.Open(a);
      if (command.contains(QLatin1String("long table"))) {
        QByteArray rows = "uno\t1\n";
        for (int row = 2; row <= 32; ++row) rows += "x" + QByteArray::number(row) + "\ty\n";
        form.OpenTable(window.WriteFile(QStringLiteral("long.tsv"), rows).toStdString());
        if (command.endsWith(QLatin1String("ignoring case"))) window.Click(form.IgnoraMaiuscole);
      } else {
        window.TypePair(1, QStringLiteral("uno"), QStringLiteral("1"));
      }
    }
    PaintCounter paints(*form.BtnChiudi);
    int paints_at_piece = -1;
    int paints_at_text = -1;
    bool memo_repaints_at_piece = true;
    // Connected before the command's own work, so this runs first after each piece.
    const QMetaObject::Connection piece = connect(form.Memo, &TMemo::TextPieceAdded, this, [&] {
      if (paints_at_piece < 0) paints_at_piece = paints.count;
      memo_repaints_at_piece = form.Memo->updatesEnabled();
      form.BtnChiudi->update();
    });
    const QMetaObject::Connection text = connect(form.Memo, &QsciScintilla::textChanged, this,
                                                 [&] { paints_at_text = paints.count; });

    if (pass) {
      window.Click(form.BtnOk);
    } else {
      window.Open(a);
    }
    disconnect(piece);
    disconnect(text);

    QCOMPARE(QByteArray::fromStdString(window.MemoText()), memo);
    QVERIFY(form.Memo->updatesEnabled());
    if (!in_pieces) {
      QCOMPARE(paints_at_piece, -1);
      QVERIFY(paints_at_text >= 0);
      return;
    }
    QVERIFY(paints_at_piece >= 0);
    QVERIFY2(paints_at_text > paints_at_piece,
             qPrintable(QStringLiteral("%1 -> %2").arg(paints_at_piece).arg(paints_at_text)));
    // The memo itself waits until the whole text is in, and then repaints.
    QVERIFY(!memo_repaints_at_piece);
  }

  // A close asked for while a file opens waits, like a key, until the open is over: the file
  // is shown and named, and then the window closes.
  void CloseDuringLongWorkWaitsForItsEnd() {
    LiveWindow window;
    TForm1& form = window.form;
    const QString a = window.WriteFile(QStringLiteral("a.txt"), "uno due\r\n");
    bool asked = false;
    bool closed_at_once = false;
    // The memo gets its new text while the open's work still holds the input.
    const QMetaObject::Connection during =
        connect(form.Memo, &QsciScintilla::textChanged, this, [&] {
          if (asked) return;
          asked = true;
          closed_at_once = form.close();
        });

    window.Open(a);
    disconnect(during);

    QVERIFY(asked);
    QVERIFY(!closed_at_once);
    QCOMPARE(test::WindowStateOf(form), QStringLiteral("FileLoaded"));
    QCOMPARE(window.Status(), a);
    QCOMPARE(window.MemoText(), std::string("uno due\r\n"));
    QCoreApplication::processEvents();
    QCOMPARE(test::WindowStateOf(form), QStringLiteral("closed"));
  }

  // Work that ends within the indicator's delay shows nothing of it.
  void ShortWorkShowsNoProgress() {
    LiveWindow window;
    TForm1& form = window.form;
    PaintCounter paints(*form.Progress);
    window.Open(window.WriteFile(QStringLiteral("a.txt"), "uno due\r\n"));
    window.TypePair(1, QStringLiteral("uno"), QStringLiteral("1"));
    window.Click(form.BtnOk);
    window.dialogs.ThenType(window.Path(QStringLiteral("b.txt")));
    window.Click(form.BtnSalva);
    QCOMPARE(paints.shown, 0);
    QCOMPARE(window.Status(), window.Path(QStringLiteral("b.txt")));
  }

  // A long load, pass or save shows the wait cursor while it runs, and only then.
  void BusyCursorShowsWhileLoadingPassingAndSaving() {
    LiveWindow window;
    CursorAtTextChange seen(*window.form.Memo);
    const QByteArray big = QByteArray("uno due\r\n").repeated(200000);  // beyond a pipe's room

    window.Open(window.WriteFile(QStringLiteral("a.txt"), big));
    QCOMPARE(seen.shapes, std::vector<int>{int(Qt::WaitCursor)});
    QVERIFY(QApplication::overrideCursor() == nullptr);

    window.TypePair(1, QStringLiteral("uno"), QStringLiteral("1"));
    window.Click(window.form.BtnOk);
    QCOMPARE(seen.shapes, (std::vector<int>{int(Qt::WaitCursor), int(Qt::WaitCursor)}));
    QVERIFY(QApplication::overrideCursor() == nullptr);

    const QString pipe = window.Path(QStringLiteral("tubo.txt"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    PipeReader reader(pipe);
    window.Save(pipe);
    QCOMPARE(reader.Finish(), QByteArray::fromStdString(window.MemoText()));
    QCOMPARE(reader.ShapeWhileWriting(), int(Qt::WaitCursor));
    QCOMPARE(window.Status(), pipe);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QCOMPARE(window.BoxTexts(), QStringList());
  }
};

}  // namespace mutatesto

int main(int argc, char* argv[]) {
  mutatesto::TApplication application(argc, argv);
  mutatesto::CommandsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "CommandsTest.moc"
