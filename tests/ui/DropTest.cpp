// SPDX-License-Identifier: GPL-3.0-or-later
// Files and texts dragged onto the real window from another program: one file opens as with
// "&Apri...", wherever it falls; anything else opens nothing; a text still goes into the memo;
// a drop during long work waits for its end.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <memory>
#include <string>
#include <utility>

#include "LiveWindow.h"
#include "TApplication.h"
#include "TBitBtn.h"
#include "TInplaceEdit.h"
#include "TMemo.h"
#include "TStringGrid.h"
#include "Unit1.h"

namespace mutatesto {
namespace {

using test::LiveWindow;

// What a file manager offers: the file may be copied, moved or linked.
constexpr Qt::DropActions kFileManager = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

// The drop as its source learns of it.
struct DropAnswer {
  bool accepted = false;
  Qt::DropAction action = Qt::IgnoreAction;
};

// Drags `data` to the point `at` of `widget` and drops it there as the window system does: the
// window gets the drag and hands it to the control under the point, or to the first of its
// parents that takes drops. A drag that no one takes leaves again without a drop.
DropAnswer DropOn(QWidget& widget, QPoint at, const QMimeData& data,
                  Qt::DropActions actions = kFileManager) {
  QWindow* window = widget.window()->windowHandle();
  const QPoint point = widget.mapTo(widget.window(), at);
  QDragEnterEvent enter(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  QDragMoveEvent move(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &move);
  if (!move.isAccepted()) {
    QDragLeaveEvent leave;
    QApplication::sendEvent(window, &leave);
    return {};
  }
  QDropEvent drop(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &drop);
  return {drop.isAccepted(), drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction};
}

// The files every row can drop: a.txt and b.txt, a file whose name is not UTF-8 (é in
// Latin-1) and a folder.
void WriteTestFiles(LiveWindow& window) {
  window.WriteFile(QStringLiteral("a.txt"), "uno due\r\n");
  window.WriteFile(QStringLiteral("b.txt"), "tre\nquattro");
  const QByteArray latin1 = QFile::encodeName(window.folder.path()) + "/caff\xe8.txt";
  const int descriptor = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (descriptor >= 0) {
    (void)!::write(descriptor, "espresso", 8);
    ::close(descriptor);
  }
}

// What is dragged, by its name in the table.
std::unique_ptr<QMimeData> Dragged(const LiveWindow& window, const QString& what) {
  auto data = std::make_unique<QMimeData>();
  const auto file = [&window](const char* name) {
    return QUrl::fromLocalFile(window.Path(QLatin1String(name)));
  };
  if (what == QLatin1String("b.txt")) {
    data->setUrls({file("b.txt")});
  } else if (what == QLatin1String("b.txt, with its name as text")) {
    data->setUrls({file("b.txt")});
    data->setText(window.Path(QStringLiteral("b.txt")));
  } else if (what == QLatin1String("a name that is not UTF-8")) {
    const QByteArray folder = QUrl::fromLocalFile(window.folder.path()).toEncoded();
    data->setUrls({QUrl::fromEncoded(folder + "/caff%E8.txt")});
  } else if (what == QLatin1String("a missing file")) {
    data->setUrls({file("manca.txt")});
  } else if (what == QLatin1String("two files")) {
    data->setUrls({file("b.txt"), file("a.txt")});
  } else if (what == QLatin1String("a web address")) {
    data->setUrls({QUrl(QStringLiteral("https://example.org/b.txt"))});
  } else if (what == QLatin1String("a file on another machine")) {
    data->setUrls({QUrl(QStringLiteral("file://altra/b.txt"))});
  } else if (what == QLatin1String("text")) {
    data->setText(QStringLiteral("ciao "));
  }
  return data;
}

// Where the drop falls: a widget of the window and a point in it.
std::pair<QWidget*, QPoint> Spot(TForm1& form, const QString& where) {
  if (where == QLatin1String("memo")) return {form.Memo->viewport(), QPoint(1, 1)};
  if (where == QLatin1String("button")) return {form.BtnApri, form.BtnApri->rect().center()};
  if (where == QLatin1String("grid")) {
    return {form.Ricerca->viewport(), form.Ricerca->viewport()->rect().center()};
  }
  if (where == QLatin1String("cell being edited")) {
    auto* editor = form.findChild<TInplaceEdit*>();
    return {editor, editor->rect().center()};
  }
  // Between the buttons and the grid, where the window shows its own ground.
  return {&form, QPoint(form.Scaled(90), form.Scaled(80))};
}

}  // namespace

class DropTest final : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { QVERIFY(QApplication::overrideCursor() == nullptr); }

  // A drop onto each place of the window, from each kind of source. {dir} stands for the
  // test folder; a copy is what the source is told of a drop that was taken.
  void DropsOpenOneLocalFileAndNothingElse_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QByteArray>("memo");
    QTest::addColumn<QString>("box");

    const QString a = QStringLiteral("{dir}/a.txt");
    const QString b = QStringLiteral("{dir}/b.txt");
    const QByteArray text_a("uno due\r\n");
    const QByteArray text_b("tre\r\nquattro");
    const QString none;
    auto row = [](const char* start, const char* what, const char* where, bool taken,
                  const char* state, const QString& status, const QByteArray& memo,
                  const QString& box) {
      QTest::newRow(qPrintable(QStringLiteral("%1 | %2 | onto the %3").arg(start, what, where)))
          << start << what << where << taken << state << status << memo << box;
    };

    row("NoFile", "b.txt", "memo", true, "FileLoaded", b, text_b, none);
    row("NoFile", "b.txt", "button", true, "FileLoaded", b, text_b, none);
    row("NoFile", "b.txt", "grid", true, "FileLoaded", b, text_b, none);
    row("NoFile", "b.txt", "window", true, "FileLoaded", b, text_b, none);
    row("NoFile", "b.txt, with its name as text", "memo", true, "FileLoaded", b, text_b, none);
    // The status shows the name as Qt reads it; the file is opened by its bytes.
    row("NoFile", "a name that is not UTF-8", "memo", true, "FileLoaded",
        QString::fromUtf8("{dir}/caff\xEF\xBF\xBD.txt"), "espresso", none);
    row("NoFile", "a missing file", "memo", true, "NoFileMemoOn", none, "",
        QStringLiteral("Cannot open file {dir}/manca.txt."));
    row("NoFile", "two files", "memo", false, "NoFile", none, "", none);
    row("NoFile", "text", "memo", false, "NoFile", none, "", none);

    row("FileLoaded", "b.txt", "memo", true, "FileLoaded", b, text_b, none);
    row("FileLoaded", "b.txt", "window", true, "FileLoaded", b, text_b, none);
    row("FileLoaded", "b.txt", "cell being edited", true, "FileLoaded", b, text_b, none);
    row("FileLoaded", "two files", "memo", false, "FileLoaded", a, text_a, none);
    row("FileLoaded", "two files", "window", false, "FileLoaded", a, text_a, none);
    row("FileLoaded", "a web address", "memo", false, "FileLoaded", a, text_a, none);
    row("FileLoaded", "a file on another machine", "grid", false, "FileLoaded", a, text_a, none);
    row("FileLoaded", "text", "memo", true, "FileLoaded", a, "ciao uno due\r\n", none);
    row("FileLoaded", "text", "button", false, "FileLoaded", a, text_a, none);
  }
  void DropsOpenOneLocalFileAndNothingElse() {
    QFETCH(QString, start);
    QFETCH(QString, what);
    QFETCH(QString, where);
    QFETCH(bool, taken);
    QFETCH(QString, state);
    QFETCH(QString, status);
    QFETCH(QByteArray, memo);
    QFETCH(QString, box);
    LiveWindow window;
    QVERIFY(window.active);
    TForm1& form = window.form;
    WriteTestFiles(window);
    if (start == QLatin1String("FileLoaded")) window.Open(window.Path(QStringLiteral("a.txt")));
    if (where == QLatin1String("cell being edited")) {
      window.ClickCell(0, 1);
      window.Type(QStringLiteral("uno"));
      QVERIFY(form.Ricerca->EditorMode());
    }
    if (where == QLatin1String("window")) {
      QVERIFY(form.childAt(Spot(form, where).second) == nullptr);
    }
    const test::GridAndTick grid = test::GridAndTickOf(form);
    const std::unique_ptr<QMimeData> data = Dragged(window, what);
    const auto [widget, at] = Spot(form, where);

    const DropAnswer answer = DropOn(*widget, at, *data);

    const QString dir = window.folder.path();
    QCOMPARE(answer.accepted, taken);
    if (taken) QCOMPARE(answer.action, Qt::CopyAction);
    QCOMPARE(test::WindowStateOf(form), state);
    QCOMPARE(window.Status(), QString(status).replace(QLatin1String("{dir}"), dir));
    QCOMPARE(QByteArray::fromStdString(window.MemoText()), memo);
    const QStringList boxes = box.isEmpty()
                                  ? QStringList()
                                  : QStringList{QString(box).replace(QLatin1String("{dir}"), dir)};
    QCOMPARE(window.BoxTexts(), boxes);
    QVERIFY(test::GridAndTickOf(form) == grid);
    QCOMPARE(window.dialogs.Seen().size(), std::size_t(start == QLatin1String("FileLoaded")));
  }

  // A file that its source would only let go of, never copy, is not taken: the source would
  // delete it.
  void FileThatCanOnlyBeMovedIsRefused() {
    LiveWindow window;
    WriteTestFiles(window);
    const std::unique_ptr<QMimeData> data = Dragged(window, QStringLiteral("b.txt"));

    const DropAnswer answer =
        DropOn(*window.form.Memo->viewport(), QPoint(1, 1), *data, Qt::MoveAction);

    QVERIFY(!answer.accepted);
    QCOMPARE(test::WindowStateOf(window.form), QStringLiteral("NoFile"));
    QCOMPARE(window.Status(), QString());
  }

  // What is dropped while a file opens waits, like a key, until the open is over, and then
  // lands where it was dropped; the source is told at once that it was copied.
  void DropDuringLongWorkWaitsForItsEnd_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QByteArray>("memo");
    QTest::newRow("a file opens after") << "b.txt"
                                        << "{dir}/b.txt" << QByteArray("tre\r\nquattro");
    QTest::newRow("a text goes in after") << "text"
                                          << "{dir}/a.txt" << QByteArray("ciao uno due\r\n");
  }
  void DropDuringLongWorkWaitsForItsEnd() {
    QFETCH(QString, what);
    QFETCH(QString, status);
    QFETCH(QByteArray, memo);
    LiveWindow window;
    TForm1& form = window.form;
    WriteTestFiles(window);
    const std::unique_ptr<QMimeData> data = Dragged(window, what);
    // The memo gets its new text while the open's work still holds the input.
    DropAnswer answer;
    bool dropped = false;
    const QMetaObject::Connection during =
        connect(form.Memo, &QsciScintilla::textChanged, this, [&] {
          if (dropped) return;
          dropped = true;
          answer = DropOn(*form.Memo->viewport(), QPoint(1, 1), *data);
        });

    window.Open(window.Path(QStringLiteral("a.txt")));
    disconnect(during);

    QVERIFY(dropped);
    QVERIFY(answer.accepted);
    QCOMPARE(answer.action, Qt::CopyAction);
    QCOMPARE(window.Status(), window.Path(QStringLiteral("a.txt")));
    QCOMPARE(window.MemoText(), std::string("uno due\r\n"));

    QCoreApplication::processEvents();

    QCOMPARE(window.Status(),
             QString(status).replace(QLatin1String("{dir}"), window.folder.path()));
    QCOMPARE(QByteArray::fromStdString(window.MemoText()), memo);
    QCOMPARE(test::WindowStateOf(form), QStringLiteral("FileLoaded"));
    QCOMPARE(window.BoxTexts(), QStringList());
  }
};

}  // namespace mutatesto

int main(int argc, char* argv[]) {
  mutatesto::TApplication application(argc, argv);
  mutatesto::DropTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "DropTest.moc"
