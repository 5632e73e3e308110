// SPDX-License-Identifier: GPL-3.0-or-later
// A file without line breaks in the real window (offscreen): open and show it, then the
// caret to its end and back, a page of scrolling, a key typed at the end, each until painted,
// and the save.
//   long_line_bench <mebibytes>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "LargePages.h"
#include "TApplication.h"
#include "TMemo.h"
#include "TextFile.h"
#include "Unit1.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds that `step` and the repaint after it take.
template <typename Step>
double Timed(mutatesto::TForm1& form, Step step) {
  const auto start = Clock::now();
  step();
  // repaint() paints before it returns, where update() would only queue the work. Running the
  // event loop afterwards brings what the step left queued into the measured time.
  form.Memo->viewport()->repaint();
  QCoreApplication::processEvents();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// sendEvent delivers the event before it returns, so it can live on the stack. It carries no text,
// which suits caret keys but not typing.
void Press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(widget, &press);
}

}  // namespace

int main(int argc, char* argv[]) {
  mutatesto::RestartWithLargePages(argv);
  mutatesto::ForgetLargePagesRestart();
  // strtol gives 0 for text that is no number, so a missing, non-numeric, zero or negative size
  // ends in the usage message.
  const long mebibytes = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
  if (mebibytes <= 0) {
    std::fprintf(stderr, "usage: %s <mebibytes>\n", argv[0]);
    return 2;
  }
  // Qt picks its platform when the application object is built, so this must come first. It
  // replaces a value already set in the environment.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  mutatesto::TApplication application(argc, argv);
  QTemporaryDir folder;
  const std::string path = folder.filePath(QStringLiteral("line.txt")).toStdString();
  std::string line;
  {
    const std::string word = "parola,";
    // The capacity serves as the size limit, so the line never reallocates and ends on a whole
    // word. With a capacity of exactly 1 MiB, 149796 words of 7 bytes fill 1048572 bytes.
    line.reserve(static_cast<std::size_t>(mebibytes) << 20);
    while (line.size() + word.size() <= line.capacity()) line += word;
    // The temporary stream closes at the end of this statement, so the file is complete before
    // OpenDocument reads it.
    std::ofstream(path, std::ios::binary) << line;
  }
  mutatesto::TForm1 form;
  form.FormCreate();
  form.show();
  QCoreApplication::processEvents();
  form.Memo->setFocus();

  const double open = Timed(form, [&] { form.OpenDocument(path); });
  // The timed steps build on each other: each starts from the caret and scroll position the one
  // before left, so reordering them changes what is measured.
  const double to_end = Timed(form, [&] { Press(form.Memo, Qt::Key_End, Qt::ControlModifier); });
  const double to_start = Timed(form, [&] { Press(form.Memo, Qt::Key_Home, Qt::ControlModifier); });
  QScrollBar* across = form.Memo->horizontalScrollBar();
  const double scroll =
      Timed(form, [&] { across->setValue(across->value() + across->pageStep()); });
  const double to_end_again = Timed(form, [&] { Press(form.Memo, Qt::Key_End, Qt::NoModifier); });
  // Untimed: puts the caret at the end of the document, where the comparison with line + "x"
  // expects the typed letter.
  Press(form.Memo, Qt::Key_End, Qt::ControlModifier);
  const double typed = Timed(form, [&] {
    // Built here rather than through Press because the event must carry the text "x" to insert.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(form.Memo, &press);
  });
  const std::string saved = folder.filePath(QStringLiteral("saved.txt")).toStdString();
  const double save = Timed(form, [&] { mutatesto::SaveDocument(form.Memo->Text(), saved); });

  std::printf("one line of %ld MiB\n", mebibytes);
  std::printf("open and show        %8.3f s   (target < 2 s)\n", open);
  std::printf("Ctrl+End             %8.3f s   (target < 0.5 s)\n", to_end);
  std::printf("Ctrl+Home            %8.3f s   (target < 0.5 s)\n", to_start);
  std::printf("scroll a page across %8.3f s   (target < 0.5 s)\n", scroll);
  std::printf("End                  %8.3f s   (target < 0.5 s)\n", to_end_again);
  std::printf("a key typed at the end %6.3f s   (target < 0.1 s)\n", typed);
  std::printf("save                 %8.3f s\n", save);
  std::ifstream saved_file(saved, std::ios::binary);
  const std::string saved_bytes((std::istreambuf_iterator<char>(saved_file)),
                                std::istreambuf_iterator<char>());
  // One extra byte, such as an added line end, or a letter typed elsewhere gives DIFFER, as does a
  // saved file that can't be read.
  std::printf("saved bytes          %s\n", saved_bytes == line + "x" ? "as typed" : "DIFFER");
  return 0;
}
