// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader asks the memo as the caret moves, on large texts, in the real window
// (offscreen unless QT_QPA_PLATFORM says otherwise) with Qt's accessibility on: each question
// of the memo's text interface timed the first time after the open and again (the median of
// the repetitions), then a key typed and a caret moved with the events they send, in view (the
// first thousand bytes of a long line, the middle of the lines).
//   accessible_text_bench <text file> <mebibytes of a file of one line> [repetitions = 21]
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "LargePages.h"
#include "MemoTextIndex.h"
#include "TApplication.h"
#include "TMemo.h"
#include "Unit1.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsOf(const std::function<void()>& step) {
  const auto start = Clock::now();
  step();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Question {
  const char* name;
  std::function<void()> ask;
};

void Show(mutatesto::TForm1& form) {
  form.Memo->viewport()->repaint();
  QCoreApplication::processEvents();
}

// Opens `path` in the window with no reader and with one, `rounds` times each, and sets a new
// text (for -1 below); then times what a reader asks, `target` in milliseconds. Types at byte
// `typing_at`, or in the middle for -1.
void Measure(mutatesto::TForm1& form, const std::string& path, const char* title, double target,
             long typing_at, int repetitions, int rounds) {
  QPlatformAccessibility& platform =
      *QGuiApplicationPrivate::platformIntegration()->accessibility();
  const auto open_with_reader = [&](bool listening) {
    form.Memo->SetText({});
    platform.setActive(listening);
    return MillisecondsOf([&] {
      form.OpenDocument(path);
      Show(form);
    });
  };
  // In turn, the faster of `rounds` counted: the first open also pays for fresh memory.
  double open_alone = open_with_reader(false);
  double open = open_with_reader(true);
  for (int round = 1; round < rounds; ++round) {
    open_alone = std::min(open_alone, open_with_reader(false));
    open = std::min(open, open_with_reader(true));
  }
  mutatesto::TMemo& memo = *form.Memo;
  // A new text set in the memo, as "&Ok" sets the pass's result: with a reader listening, the
  // memo counts the new text's characters.
  const std::string next_text = typing_at < 0 ? std::string(memo.Text()) + "!" : std::string();
  const auto set_with_reader = [&](bool listening) {
    platform.setActive(listening);
    const double milliseconds = MillisecondsOf([&] {
      memo.SetText(next_text);
      Show(form);
    });
    form.OpenDocument(path);
    Show(form);
    return milliseconds;
  };
  // Not for a long line: the component's layout of it alone takes some seconds.
  const bool set_new_text = typing_at < 0;
  double set_alone = set_new_text ? set_with_reader(false) : 0;
  double set = set_new_text ? set_with_reader(true) : 0;
  for (int round = 1; set_new_text && round < rounds; ++round) {
    set_alone = std::min(set_alone, set_with_reader(false));
    set = std::min(set, set_with_reader(true));
  }
  QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&memo)->textInterface();
  const double counted = MillisecondsOf([&] {
    memo.CharacterIndex().ForgetAll();
    (void)text->characterCount();
  });
  const int count = text->characterCount();
  const int middle = count / 2;
  std::printf("%s: %ld bytes, %d characters\n", title, memo.SendScintilla(memo.SCI_GETLENGTH),
              count);
  std::printf("  open and show, no reader          %9.1f ms\n", open_alone);
  std::printf("  open and show, a reader listening %9.1f ms\n", open);
  if (set_new_text) {
    std::printf("  a new text set, no reader         %9.1f ms\n", set_alone);
    std::printf("  a new text set, a reader listening%9.1f ms\n", set);
  }
  std::printf("  its characters counted            %9.1f ms\n", counted);
  std::printf("  %-34s %9s %9s   (target <= %.0f ms)\n", "question", "first", "again", target);

  const auto at = [text](int offset, QAccessible::TextBoundaryType boundary) {
    return [text, offset, boundary] {
      int start = 0;
      int end = 0;
      (void)text->textAtOffset(offset, boundary, &start, &end);
    };
  };
  const auto run = [text](int offset) {
    return [text, offset] {
      int start = 0;
      int end = 0;
      (void)text->attributes(offset, &start, &end);
    };
  };
  const auto caret_to = [&memo](long position) {
    memo.SendScintilla(memo.SCI_SETEMPTYSELECTION, static_cast<unsigned long>(position));
  };
  const std::vector<Question> questions = {
      {"CharacterCount", [text] { (void)text->characterCount(); }},
      {"CaretOffset at the start", [text] { (void)text->cursorPosition(); }},
      {"text at 0 by line", at(0, QAccessible::LineBoundary)},
      {"text at 0 by word", at(0, QAccessible::WordBoundary)},
      {"text at 0 by character", at(0, QAccessible::CharBoundary)},
      {"attribute run at 0", run(0)},
      {"GetText(0, 100)", [text] { (void)text->text(0, 100); }},
      {"text at the middle by line", at(middle, QAccessible::LineBoundary)},
      {"text at the middle by word", at(middle, QAccessible::WordBoundary)},
      {"text at the middle by character", at(middle, QAccessible::CharBoundary)},
      {"text after the middle by line",
       [text, middle] {
         int start = 0;
         int end = 0;
         (void)text->textAfterOffset(middle, QAccessible::LineBoundary, &start, &end);
       }},
      {"attribute run at the middle", run(middle)},
      {"CaretOffset at the middle", [text] { (void)text->cursorPosition(); }},
      {"text at the end by line", at(count, QAccessible::LineBoundary)},
  };
  double slowest = 0;
  for (const Question& question : questions) {
    if (question.name == std::string("CaretOffset at the middle")) {
      caret_to(memo.SendScintilla(memo.SCI_GETLENGTH) / 2);
      QCoreApplication::processEvents();
    }
    const double first = MillisecondsOf(question.ask);
    std::vector<double> again;
    for (int i = 0; i < repetitions; ++i) again.push_back(MillisecondsOf(question.ask));
    const auto median = again.begin() + repetitions / 2;
    std::nth_element(again.begin(), median, again.end());
    slowest = std::max({slowest, first, *median});
    std::printf("  %-34s %9.3f %9.3f\n", question.name, first, *median);
  }
  std::printf("  slowest question                   %9.3f ms %s\n", slowest,
              slowest <= target ? "" : "  OVER THE TARGET");

  // A key at the caret, and a caret move: the change, its events and the answers the events
  // make (the caret's offset).
  memo.setFocus();
  memo.SendScintilla(memo.SCI_GOTOPOS,
                     static_cast<unsigned long>(
                         typing_at >= 0 ? typing_at : memo.SendScintilla(memo.SCI_GETLENGTH) / 2));
  Show(form);
  const auto press = [&memo](int key, const QString& typed) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, typed);
    QCoreApplication::sendEvent(&memo, &event);
    QCoreApplication::processEvents();
  };
  const double typed = MillisecondsOf([&] { press(Qt::Key_X, QStringLiteral("x")); });
  const double moved = MillisecondsOf([&] { press(Qt::Key_Left, QString()); });
  const double line = MillisecondsOf([&] {
    int start = 0;
    int end = 0;
    (void)text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end);
  });
  std::printf("  a key typed, told                  %9.1f ms\n", typed);
  std::printf("  Left, told                         %9.1f ms\n", moved);
  std::printf("  then the caret's line              %9.3f ms\n\n", line);
}

}  // namespace

int main(int argc, char* argv[]) {
  mutatesto::RestartWithLargePages(argv);  // as the program does
  mutatesto::ForgetLargePagesRestart();
  const long mebibytes = argc >= 3 ? std::strtol(argv[2], nullptr, 10) : 0;
  const long repetitions = argc == 4 ? std::strtol(argv[3], nullptr, 10) : 21;
  if (mebibytes <= 0 || repetitions <= 0 || argc > 4) {
    std::fprintf(stderr, "usage: %s <text file> <mebibytes of a file of one line> [repetitions]\n",
                 argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  mutatesto::TApplication application(argc, argv);
  // What a screen reader's arrival does: the memo computes its events from then on.
  QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
  if (platform != nullptr) platform->setActive(true);
  if (!QAccessible::isActive()) {
    std::fprintf(stderr, "%s: this platform offers no accessibility\n", argv[0]);
    return 1;
  }
  QTemporaryDir folder;
  const std::string line_path = folder.filePath(QStringLiteral("line.txt")).toStdString();
  {
    const std::string words = "perch\xc3\xa9 cos\xc3\xac parola ";
    std::string line;
    line.reserve(static_cast<std::size_t>(mebibytes) << 20);
    while (line.size() + words.size() <= line.capacity()) line += words;
    std::ofstream(line_path, std::ios::binary) << line;
  }
  mutatesto::TForm1 form;
  form.FormCreate();
  form.show();
  QCoreApplication::processEvents();

  Measure(form, argv[1], "lines", 10, -1, static_cast<int>(repetitions), 2);
  // Its open is the component's layout of the line, some tens of seconds: once each.
  Measure(form, line_path, "one line", 50, 1000, static_cast<int>(repetitions), 1);
  return 0;
}
