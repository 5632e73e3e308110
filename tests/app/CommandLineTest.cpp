// SPDX-License-Identifier: GPL-3.0-or-later
// The built program's command line, run where there is no display at all: --help and
// --version answer, a mistake is told with the usage and exit status 2, before Qt would look
// for a display and fail; the window itself is refused with a word and exit status 2, unless
// a platform is chosen for Qt.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace mutatesto {
namespace {

const QString kUsage =
    QStringLiteral("Usage: mutatesto [FILE]\nTry 'mutatesto --help' for more information.\n");
const QString kNoDisplay =
    QStringLiteral("mutatesto: no display (DISPLAY and WAYLAND_DISPLAY are not set)\n");

// Notes when a file is opened, by any process, from the moment this object is made.
class OpenWatch final {
 public:
  explicit OpenWatch(const QString& path) : descriptor_(::inotify_init1(IN_CLOEXEC)) {
    if (descriptor_ >= 0) ::inotify_add_watch(descriptor_, QFile::encodeName(path), IN_OPEN);
  }
  ~OpenWatch() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  // Waits until the file has been opened, or `program` has ended, or a minute has passed;
  // true when the file has been opened.
  bool OpenedBy(QProcess& program) {
    const QDeadlineTimer minute(60000);
    while (!minute.hasExpired()) {
      if (Opened()) return true;
      if (program.waitForFinished(20)) return Opened();
    }
    return false;
  }

 private:
  bool Opened() {
    pollfd ready{descriptor_, POLLIN, 0};
    return ::poll(&ready, 1, 0) == 1;
  }

  int descriptor_;
};

}  // namespace

class CommandLineTest final : public QObject {
  Q_OBJECT

 private slots:
  // What the program prints and exits with. "help" and "version" stand for the whole text of
  // --help and --version.
  void ArgumentsAreAnsweredWithoutADisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    const QString help = QStringLiteral("help");
    const QString version = QStringLiteral("version");
    const QString none;
    auto mistake = [](const char* what) {
      return "mutatesto: " + QLatin1String(what) + '\n' + kUsage;
    };

    QTest::newRow("help") << QStringList{"--help"} << 0 << help << none;
    QTest::newRow("version") << QStringList{"--version"} << 0 << version << none;
    QTest::newRow("help after Qt's options and a file")
        << QStringList{"-platform", "xcb", "-style=Fusion", "a.txt", "--help"} << 0 << help << none;
    QTest::newRow("help with two dashes on a Qt option")
        << QStringList{"--platform", "xcb", "--help"} << 0 << help << none;
    QTest::newRow("help wins over a mistake before it")
        << QStringList{"--bogus", "a.txt", "b.txt", "--help"} << 0 << help << none;
    QTest::newRow("the first of version and help wins")
        << QStringList{"--version", "--help"} << 0 << version << none;
    QTest::newRow("an unknown long option")
        << QStringList{"--bogus"} << 2 << none << mistake("unknown option --bogus");
    QTest::newRow("an unknown short option")
        << QStringList{"a.txt", "-x"} << 2 << none << mistake("unknown option -x");
    QTest::newRow("help with one dash is no option")
        << QStringList{"-help"} << 2 << none << mistake("unknown option -help");
    QTest::newRow("two files") << QStringList{"a.txt", "b.txt"} << 2 << none
                               << mistake("more than one file: b.txt");
    QTest::newRow("help after -- is a file's name")
        << QStringList{"a.txt", "--", "--help"} << 2 << none
        << mistake("more than one file: --help");
    QTest::newRow("a Qt option without its value")
        << QStringList{"a.txt", "-style"} << 2 << none << mistake("option -style needs a value");
  }
  void ArgumentsAreAnsweredWithoutADisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QProcess program;
    program.setProcessEnvironment(WithoutDisplay());
    program.start(QStringLiteral(MUTATESTO_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(60000));

    const QString printed = QString::fromUtf8(program.readAllStandardOutput());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()), err);
    if (out == QLatin1String("help")) {
      QVERIFY2(printed.startsWith(QStringLiteral("Usage: mutatesto [FILE]\n")),
               qPrintable(printed));
      QVERIFY(printed.contains(QStringLiteral("--version")));
    } else if (out == QLatin1String("version")) {
      QCOMPARE(printed, QStringLiteral("mutatesto " MUTATESTO_VERSION "\n"));
    } else {
      QCOMPARE(printed, out);
    }
  }

  // The window needs a display, or a platform chosen for Qt: without one the program says so
  // instead of Qt's abort; with one the window starts and opens the file named at start.
  // Each setting of the environment is NAME=value, over an environment with no display.
  void WindowStartsOnlyWhereQtCanFindADisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<bool>("starts");

    const QStringList file{"a.txt"};
    QTest::newRow("a file without a display") << file << QStringList() << false;
    QTest::newRow("no file without a display") << QStringList() << QStringList() << false;
    QTest::newRow("Qt's other options choose no display")
        << QStringList{"-style", "Fusion", "a.txt"} << QStringList() << false;
    QTest::newRow("empty DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM")
        << file << QStringList{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="} << false;
    QTest::newRow("a platform chosen with QT_QPA_PLATFORM")
        << file << QStringList{"QT_QPA_PLATFORM=offscreen"} << true;
    QTest::newRow("a platform chosen with -platform")
        << QStringList{"-platform", "offscreen", "a.txt"} << QStringList() << true;
    QTest::newRow("a platform chosen with --platform after the file")
        << QStringList{"a.txt", "--platform", "offscreen"} << QStringList() << true;
  }
  void WindowStartsOnlyWhereQtCanFindADisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, settings);
    QFETCH(bool, starts);
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("a.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    OpenWatch watch(file.fileName());
    QProcessEnvironment environment = WithoutDisplay();
    for (const QString& setting : settings) {
      environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    }

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder.path());
    program.start(QStringLiteral(MUTATESTO_PROGRAM), arguments);
    const bool opened = watch.OpenedBy(program);

    if (starts) {
      QVERIFY2(opened, program.readAllStandardError().constData());
      program.kill();
      QVERIFY(program.waitForFinished(60000));
      QVERIFY(!QString::fromUtf8(program.readAllStandardError()).contains(kNoDisplay));
      return;
    }
    QVERIFY(!opened);
    QVERIFY(program.state() == QProcess::NotRunning || program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 2);
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()), kNoDisplay);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
  }

  // An answer that cannot be written is a failure, not a silent success.
  void AnswerToAFullDiskFails_data() {
    QTest::addColumn<QString>("argument");
    QTest::newRow("help") << "--help";
    QTest::newRow("version") << "--version";
  }
  void AnswerToAFullDiskFails() {
    QFETCH(QString, argument);
    QProcess program;
    program.setProcessEnvironment(WithoutDisplay());
    program.setStandardOutputFile(QStringLiteral("/dev/full"));
    program.start(QStringLiteral(MUTATESTO_PROGRAM), {argument});
    QVERIFY(program.waitForFinished(60000));

    QCOMPARE(program.exitCode(), 2);
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()),
             QStringLiteral("mutatesto: write error: No space left on device\n"));
  }

 private:
  // The environment of a console with no graphical session: Qt would fail on its first look
  // for a display.
  static QProcessEnvironment WithoutDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      environment.remove(QLatin1String(name));
    }
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
  }
};

}  // namespace mutatesto

QTEST_GUILESS_MAIN(mutatesto::CommandLineTest)

#include "CommandLineTest.moc"
