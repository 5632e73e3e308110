// SPDX-License-Identifier: GPL-3.0-or-later
// The whole tool on a large file, in the real window (offscreen): open and show the text,
// a table file loaded into the grid, an "&Ok" pass over the text, the file opened again and
// "&Ok" again, save it, a key typed and a megabyte pasted at the end of the text; with the
// process's peak memory in each step. Before the pass, its preview: from the request to the
// result, next to the pass alone, and keys while it runs.
//   window_bench <text file> <table.tsv> <output file>
#include <sys/stat.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "CompiledTable.h"
#include "LargePages.h"
#include "PassPreviewer.h"
#include "ProcessCharacterSet.h"
#include "SubstitutionPass.h"
#include "TApplication.h"
#include "TBitBtn.h"
#include "TMemo.h"
#include "TStatusBar.h"
#include "TStringGrid.h"
#include "TextFile.h"
#include "Unit1.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The peak resident set size of this process so far, in bytes (VmHWM).
long long PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  return -1;
}

// Starts the peak resident set size afresh from what the process holds now.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Peaks of each step, in MB.
struct StepPeak {
  const char* step;
  double megabytes;
};

// A key pressed and released on `widget`, as the window system gives it.
void PressKey(QWidget& widget, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(&widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QCoreApplication::sendEvent(&widget, &release);
}

void ShowPendingPaint(mutatesto::TForm1& form) {
  form.Memo->repaint();
  QCoreApplication::processEvents();
}

double MillisecondsSince(Clock::time_point start) { return SecondsSince(start) * 1e3; }

// What the preview cost, measured on the window as it stands.
struct PreviewFigures {
  double seconds = 0;          // from the request to the result shown
  double again_seconds = 0;    // the same again, with the table's filter built
  double whole_copy_ms = 0;    // the text copied in one go on the window's thread, the first time
  double longest_turn_ms = 0;  // the longest the window's thread was held meanwhile
  double show_ms = 0;          // the result shown, on the window's thread
  double key_ms = 0;           // the longest a key took to be handled meanwhile
  int keys = 0;
  bool shown = false;
};

// Runs the event loop until `done`, with a timer ticking every millisecond to see how long
// each turn of the loop holds the window's thread; returns the longest, in ms. With `memo`, a
// caret key is pressed in it every few milliseconds meanwhile, and the longest one it took to
// be handled is kept in `figures`.
double RunUntil(const std::function<bool()>& done, mutatesto::TMemo* memo = nullptr,
                PreviewFigures* figures = nullptr) {
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(1);
  auto last = Clock::now();
  double longest = 0;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    longest = std::max(longest, MillisecondsSince(last) - 1);
    last = Clock::now();
  });
  tick.start();
  QTimer keys;
  keys.setInterval(5);
  QObject::connect(&keys, &QTimer::timeout, [&] {
    // A key that moves the caret: the text stays as it is, and the preview goes on.
    const auto start = Clock::now();
    PressKey(*memo, figures->keys % 2 == 0 ? Qt::Key_Right : Qt::Key_Left, Qt::NoModifier,
             QString());
    figures->key_ms = std::max(figures->key_ms, MillisecondsSince(start));
    ++figures->keys;
  });
  if (memo != nullptr) keys.start();
  const auto give_up = Clock::now() + std::chrono::minutes(2);
  while (!done() && Clock::now() < give_up) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return longest;
}

template <typename Step>
PreviewFigures MeasurePreview(mutatesto::TForm1& form, Step& step) {
  PreviewFigures figures;
  mutatesto::PassPreviewer& previewer = form.Previewer();
  previewer.SetDelay(3600 * 1000);
  previewer.Drop();
  // What the copy of the text would hold the window's thread for, made in one go into fresh
  // memory.
  if (std::optional<mutatesto::PreviewSource> source = previewer.MakeRequest()) {
    std::string copy;
    const auto start = Clock::now();
    source->copy(0, source->text_size, copy);
    figures.whole_copy_ms = MillisecondsSince(start);
  }
  // From the request to the result shown, twice, keys pressed in the memo meanwhile; and how
  // long the window's thread takes to show a result.
  const std::function<void(const mutatesto::PassPreview&)> show = previewer.OnResult;
  previewer.OnResult = [&figures, &show](const mutatesto::PassPreview& result) {
    const auto start = Clock::now();
    show(result);
    figures.show_ms = std::max(figures.show_ms, MillisecondsSince(start));
  };
  bool shown = false;
  const QMetaObject::Connection on_shown = QObject::connect(
      &previewer, &mutatesto::PassPreviewer::ResultShown, [&shown] { shown = true; });
  form.Memo->setFocus();
  previewer.SetDelay(0);
  figures.seconds = step("preview", [&] {
    previewer.Restart();
    figures.longest_turn_ms = RunUntil([&] { return shown; });
  });
  figures.shown = shown;
  shown = false;
  const auto again = Clock::now();
  previewer.Restart();
  figures.longest_turn_ms = std::max(figures.longest_turn_ms, RunUntil([&] { return shown; }));
  figures.again_seconds = SecondsSince(again);
  figures.shown = figures.shown && shown;
  // Once more, with keys.
  shown = false;
  previewer.Restart();
  figures.longest_turn_ms =
      std::max(figures.longest_turn_ms, RunUntil([&] { return shown; }, form.Memo, &figures));
  previewer.OnResult = show;
  QObject::disconnect(on_shown);
  // No preview in the steps that follow: they are timed as the window works without one.
  previewer.SetDelay(3600 * 1000);
  previewer.Drop();
  return figures;
}

// The pass "&Ok" would run, alone, on the text in the memo.
double CorePassSeconds(mutatesto::TForm1& form, const mutatesto::SubstitutionTable& table) {
  const mutatesto::CompiledTable compiled(table, mutatesto::PassDirection::Forward,
                                          mutatesto::Case::Exact, mutatesto::ProcessCharacterSet());
  const std::string_view text = form.Memo->Text();
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    const auto start = Clock::now();
    const mutatesto::PassResult result = mutatesto::RunSubstitutionPass(text, compiled);
    best = std::min(best, SecondsSince(start));
  }
  return best;
}

}  // namespace

int main(int argc, char* argv[]) {
  mutatesto::RestartWithLargePages(argv);  // as the program does
  mutatesto::ForgetLargePagesRestart();
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <text file> <table.tsv> <output file>\n", argv[0]);
    return 2;
  }
  const std::string text_path = argv[1], table_path = argv[2], out_path = argv[3];
  const auto table = mutatesto::bench::ReadTable(table_path);
  struct stat file {};
  if (!table || stat(text_path.c_str(), &file) != 0) {
    std::fprintf(stderr, "%s: cannot read %s or %s\n", argv[0], argv[1], argv[2]);
    return 1;
  }

  // Offscreen unless told otherwise (QT_QPA_PLATFORM=xcb measures under a real X server).
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  mutatesto::TApplication application(argc, argv);
  mutatesto::TForm1 form;
  form.FormCreate();
  form.show();
  QCoreApplication::processEvents();

  // Each step timed, with the peak of memory it reached (the peak started afresh before it).
  std::vector<StepPeak> peaks;
  auto step = [&peaks](const char* name, const std::function<void()>& work) {
    ResetPeak();
    const auto start = Clock::now();
    work();
    const double seconds = SecondsSince(start);
    peaks.push_back({name, static_cast<double>(PeakResidentBytes()) / 1e6});
    return seconds;
  };

  // What "&Apri..." does after its dialog, then the window painting the text.
  const double open_seconds = step("open", [&] {
    form.OpenDocument(text_path);
    ShowPendingPaint(form);
  });

  // What "Apri tabella..." does after its dialog, then the grid painting its rows.
  const double table_seconds = step("table", [&] {
    form.OpenTable(table_path);
    form.Ricerca->repaint();
    QCoreApplication::processEvents();
  });

  // "&Ok"'s preview on the same text and table, worked out on its own thread: the time from
  // the request to the result shown, what the request costs the window's thread, and how long
  // a key waits while it runs. Then the pass it stands for, alone, on the same text.
  const PreviewFigures preview = MeasurePreview(form, step);
  const double core_pass_seconds = CorePassSeconds(form, *table);

  const double pass_seconds = step("Ok", [&] {
    form.BtnOk->Press();  // memo text read, pass, memo text set
    ShowPendingPaint(form);
  });
  bool changed = form.StatusBar1->SimpleText() == QStringLiteral("Ho sostituito la stringa");

  // The file opened again, then "&Ok" again: the window keeps the table compiled while the
  // grid, the case and the character set stay as they are. ("Ann&ulla" would run the ten
  // thousand replace texts, most of them short words that occur all over the text: a pass of
  // another kind.)
  const double reopen_seconds = step("open again", [&] {
    form.OpenDocument(text_path);
    ShowPendingPaint(form);
  });
  const double again_seconds = step("Ok again", [&] {
    form.BtnOk->Press();
    ShowPendingPaint(form);
  });
  changed &= form.StatusBar1->SimpleText() == QStringLiteral("Ho sostituito la stringa");

  const double save_seconds =
      step("save", [&] { mutatesto::SaveDocument(form.Memo->Text(), out_path); });

  // A letter typed at the end of the text, then a megabyte pasted there, with the keys.
  form.Memo->setFocus();
  form.Memo->SendScintilla(mutatesto::TMemo::SCI_DOCUMENTEND);
  ShowPendingPaint(form);
  const double key_seconds = step("key typed", [&] {
    PressKey(*form.Memo, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    ShowPendingPaint(form);
  });
  QString pasted;
  while (pasted.size() < (1 << 20)) pasted += QStringLiteral("Una riga incollata, più o meno.\r\n");
  QGuiApplication::clipboard()->setText(pasted);
  QCoreApplication::processEvents();
  const std::size_t before_paste = form.Memo->Text().size();
  const double paste_seconds = step("paste", [&] {
    PressKey(*form.Memo, Qt::Key_V, Qt::ControlModifier, QString());
    ShowPendingPaint(form);
  });
  changed &= form.Memo->Text().size() >= before_paste + static_cast<std::size_t>(pasted.size());

  const double file_mb = static_cast<double>(file.st_size) / 1e6;
  double peak_mb = 0;
  for (const StepPeak& peak : peaks) peak_mb = std::max(peak_mb, peak.megabytes);
  std::printf("file                 %8.1f MB\n", file_mb);
  std::printf("open and show        %8.3f s   (target <= 0.5 s)\n", open_seconds);
  std::printf("table into the grid  %8.3f s   (%zu rows)\n", table_seconds, table->size());
  std::printf(
      "preview, %5zu rows  %8.3f s   (request to result; again %.3f s; the pass alone %.3f s)%s\n",
      table->size(), preview.seconds, preview.again_seconds, core_pass_seconds,
      preview.shown ? "" : "  NO RESULT");
  std::printf(
      "  longest loop turn   %8.1f ms   (meanwhile; the text copied in one go %.1f ms, "
      "the result shown %.1f ms)\n",
      preview.longest_turn_ms, preview.whole_copy_ms, preview.show_ms);
  std::printf("  key meanwhile       %8.1f ms   (most of %d keys; target <= 50 ms)\n",
              preview.key_ms, preview.keys);
  std::printf("Ok pass, %5zu rows  %8.3f s   (target <= 0.8 s)%s\n", table->size(), pass_seconds,
              changed ? "" : "  NOTHING REPLACED OR PASTED");
  std::printf("open again           %8.3f s\n", reopen_seconds);
  std::printf("Ok pass again        %8.3f s   (target <= 0.8 s; the table compiled before)\n",
              again_seconds);
  std::printf("save                 %8.3f s   (target < 0.5 s)\n", save_seconds);
  std::printf("key typed at the end %8.3f s   (target <= 0.1 s)\n", key_seconds);
  std::printf("1 MB pasted at end   %8.3f s   (target <= 0.1 s)\n", paste_seconds);
  std::printf("peak memory          %8.1f MB = %.2f x the file (target <= 3 x); by step:", peak_mb,
              peak_mb / file_mb);
  for (const StepPeak& peak : peaks) std::printf(" %s %.0f,", peak.step, peak.megabytes);
  std::printf(" MB\n");
  return changed ? 0 : 1;
}
