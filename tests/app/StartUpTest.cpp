// SPDX-License-Identifier: GPL-3.0-or-later
// The file named on the command line, opened at start as main opens it: by its absolute name,
// into the states and boxes that "&Apri..." leads to.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <optional>
#include <vector>

#include "LiveWindow.h"
#include "StartUp.h"
#include "TApplication.h"
#include "Unit1.h"

namespace mutatesto {
namespace {

using test::LiveWindow;

// Another process holding an exclusive flock lock on a file, as a running mutatesto-batch
// holds the files it works on, until this object goes.
class LockedByAnotherProcess final {
 public:
  // A forked child takes the lock and reports it with one byte through the ready pipe, then sits
  // in a read on the release pipe. The constructor waits for that byte, so the lock is already
  // held when the test goes on.
  explicit LockedByAnotherProcess(const QString& path) {
    // Encoded before the fork because the conversion allocates memory, which the child must not
    // do.
    const QByteArray name = QFile::encodeName(path);
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      // Only calls that are safe after a fork of a process with threads.
      ::close(ready[0]);
      ::close(release[1]);
      // Reading access is enough, since flock does not depend on the mode the file was opened in.
      const int descriptor = ::open(name.constData(), O_RDONLY);
      // The byte is written only once flock has granted the lock, so its arrival proves that the
      // lock is held.
      if (descriptor >= 0 && ::flock(descriptor, LOCK_EX) == 0) (void)!::write(ready[1], "l", 1);
      char byte;
      (void)!::read(release[0], &byte, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char byte;
    locked_ = child_ > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    // The write end stays open for the life of the object: the child's read returns only when this
    // end is closed.
    release_ = release[1];
  }
  ~LockedByAnotherProcess() {
    // Closing comes before waiting, as the child exits only after its read sees the end of the
    // pipe; the other way round, waitpid would never return. The child's exit drops the lock, so
    // the file is free once the destructor is done.
    if (release_ >= 0) ::close(release_);
    if (child_ > 0) ::waitpid(child_, nullptr, 0);
  }
  LockedByAnotherProcess(const LockedByAnotherProcess&) = delete;
  LockedByAnotherProcess& operator=(const LockedByAnotherProcess&) = delete;

  [[nodiscard]] bool Locked() const { return locked_; }

 private:
  // These defaults tell the destructor that there is nothing to close or wait for when the
  // constructor returns early.
  pid_t child_ = -1;
  int release_ = -1;
  bool locked_ = false;
};

}  // namespace

class StartUpTest final : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this after each data row: a wait cursor left set fails the row, and no row begins
  // in the folder of the one before.
  void cleanup() {
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QDir::setCurrent(QDir::rootPath());
  }

  // The name as typed in the test folder ({dir}), the state, status, text and box it leads to.
  void FileGivenAtStartOpensAsApriOpensIt_data() {
    // Each row below must give its values in this order and with these types; the test fetches
    // them by column name.
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QByteArray>("memo");
    QTest::addColumn<QString>("box");

    const QByteArray text_a("uno due\r\n");
    const QString none;
    QTest::newRow("a relative name shows whole") << "a.txt" << false << "FileLoaded"
                                                 << "{dir}/a.txt" << text_a << none;
    QTest::newRow("an absolute name") << "{dir}/a.txt" << false << "FileLoaded"
                                      << "{dir}/a.txt" << text_a << none;
    // The file holds "tre", a lone LF and "quattro", so this row also shows the line break
    // becoming CR LF in the memo.
    QTest::newRow("dot steps and doubled slashes go")
        << ".//sotto/./b.txt" << false << "FileLoaded"
        << "{dir}/sotto/b.txt" << QByteArray("tre\r\nquattro") << none;
    // Dropping "sotto/.." by text alone could name another file if sotto were a symbolic link, so
    // the step is kept.
    QTest::newRow("a step back stays") << "sotto/../a.txt" << false << "FileLoaded"
                                       << "{dir}/sotto/../a.txt" << text_a << none;
    QTest::newRow("a missing file") << "manca.txt" << false << "NoFileMemoOn" << none
                                    << QByteArray() << "Cannot open file {dir}/manca.txt.";
    QTest::newRow("a folder") << "sotto" << false << "NoFileMemoOn" << none << QByteArray()
                              << "Cannot open file {dir}/sotto.";
    QTest::newRow("a file's name with a last slash")
        << "a.txt/" << false << "NoFileMemoOn" << none << QByteArray()
        << "Cannot open file {dir}/a.txt/.";
    // The exclusive lock conflicts with the shared one that DocumentFile::Open asks for, and the
    // refusal gives the same message as a missing file.
    QTest::newRow("a file locked by another process")
        << "a.txt" << true << "NoFileMemoOn" << none << QByteArray()
        << "Cannot open file {dir}/a.txt.";
  }
  void FileGivenAtStartOpensAsApriOpensIt() {
    QFETCH(QString, given);
    QFETCH(bool, locked);
    QFETCH(QString, state);
    QFETCH(QString, status);
    QFETCH(QByteArray, memo);
    QFETCH(QString, box);
    LiveWindow window;
    QVERIFY(window.active);
    window.WriteFile(QStringLiteral("a.txt"), "uno due\r\n");
    QVERIFY(QDir(window.folder.path()).mkdir(QStringLiteral("sotto")));
    window.WriteFile(QStringLiteral("sotto/b.txt"), "tre\nquattro");
    QVERIFY(QDir::setCurrent(window.folder.path()));
    // As the program sees its folder: symbolic links on the way resolved.
    const QString dir = QDir::currentPath();
    // Declared after the window, so it is destroyed first: the child has ended before the window
    // goes.
    std::optional<LockedByAnotherProcess> lock;
    if (locked) {
      lock.emplace(window.Path(QStringLiteral("a.txt")));
      // Without this check a lock that was not taken would look like a fault in the opening.
      QVERIFY(lock->Locked());
    }

    OpenAtStart(
        window.form,
        QFile::encodeName(QString(given).replace(QLatin1String("{dir}"), dir)).toStdString());

    QCOMPARE(test::WindowStateOf(window.form), state);
    QCOMPARE(window.Status(), QString(status).replace(QLatin1String("{dir}"), dir));
    QCOMPARE(QByteArray::fromStdString(window.MemoText()), memo);
    // The whole list is compared, so a second box fails the row as much as a missing one.
    const QStringList boxes = box.isEmpty()
                                  ? QStringList()
                                  : QStringList{QString(box).replace(QLatin1String("{dir}"), dir)};
    QCOMPARE(window.BoxTexts(), boxes);
    QVERIFY(window.dialogs.Seen().empty());
  }

  // Whether the program lets Qt look for a display, from its arguments (after the program's
  // name) and the environment; a null value is a variable not set.
  void DisplayIsLookedForOnlyWhereQtCanFindOne_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<bool>("looked_for");

    // A default QByteArray is null while one made from "" is empty but not null; the rows need
    // both to tell an unset variable from an empty one.
    const QByteArray unset;
    const QByteArray empty("");
    const QStringList file{"a.txt"};
    QTest::newRow("nothing set") << file << unset << unset << unset << false;
    QTest::newRow("no file") << QStringList() << unset << unset << unset << false;
    QTest::newRow("empty variables count as not set") << file << empty << empty << empty << false;
    QTest::newRow("Qt's other options choose no display")
        << QStringList{"-style", "Fusion", "-reverse", "a.txt"} << unset << unset << unset << false;
    // -style takes the next argument as its value, so -platform is used up there and a.txt is left
    // as the file.
    QTest::newRow("-platform as the value of another option")
        << QStringList{"-style", "-platform", "a.txt"} << unset << unset << unset << false;
    QTest::newRow("a file named -platform after --")
        << QStringList{"--", "-platform"} << unset << unset << unset << false;
    QTest::newRow("an X display") << file << unset << QByteArray(":0") << unset << true;
    QTest::newRow("a Wayland display") << file << unset << unset << QByteArray("wayland-0") << true;
    QTest::newRow("an empty DISPLAY beside a Wayland display")
        << file << unset << empty << QByteArray("wayland-0") << true;
    QTest::newRow("QT_QPA_PLATFORM") << file << QByteArray("offscreen") << unset << unset << true;
    QTest::newRow("-platform") << QStringList{"-platform", "offscreen", "a.txt"} << unset << unset
                               << unset << true;
    QTest::newRow("--platform") << QStringList{"a.txt", "--platform", "offscreen"} << unset << unset
                                << unset << true;
    QTest::newRow("-display") << QStringList{"-display", ":1", "a.txt"} << unset << unset << unset
                              << true;
  }
  void DisplayIsLookedForOnlyWhereQtCanFindOne() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, wayland);
    QFETCH(bool, looked_for);
    // Owns the bytes that argv points into, so it is filled completely before the pointers are
    // taken and not changed afterwards.
    std::vector<QByteArray> texts{QByteArray("mutatesto")};
    for (const QString& argument : arguments) texts.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& text : texts) argv.push_back(text.data());
    // As in main, the closing null is not counted: three arguments give a count of 4 and five
    // entries in argv.
    argv.push_back(nullptr);
    const CommandLine line = ReadCommandLine(static_cast<int>(texts.size()), argv.data());
    // No row may be a help request or a mistake, because the display question is asked here only
    // for a window.
    QCOMPARE(line.request, CommandLine::Request::Window);
    const auto value = [](const QByteArray& bytes) {
      return bytes.isNull() ? nullptr : bytes.constData();
    };

    QCOMPARE(CanLookForADisplay(line, value(platform), value(display), value(wayland)), looked_for);
  }
};

}  // namespace mutatesto

// Written out instead of using QTEST_MAIN so that the windows run under TApplication, which is
// made before the test object and outlives it. The result of qExec becomes the exit status,
// nonzero when a test fails.
int main(int argc, char* argv[]) {
  mutatesto::TApplication application(argc, argv);
  mutatesto::StartUpTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "StartUpTest.moc"
