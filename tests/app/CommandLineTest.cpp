// SPDX-License-Identifier: GPL-3.0-or-later
// The built program's command line, run where there is no display at all: --help and
// --version answer, a mistake is told with the usage and exit status 2, before Qt would look
// for a display and fail.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace mutatesto {
namespace {

const QString kUsage =
    QStringLiteral("Usage: mutatesto [FILE]\nTry 'mutatesto --help' for more information.\n");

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
