// SPDX-License-Identifier: GPL-3.0-or-later
// The whole tool on a large file, in the real window (offscreen): open and show the text,
// a table file loaded into the grid, an "&Ok" pass over the text, the file opened again and
// "&Ok" again, save it; with the process's peak memory over the sequence.
//   window_bench <text file> <table.tsv> <output file>
#include <sys/stat.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "BenchFiles.h"
#include "LargePages.h"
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

void ShowPendingPaint(mutatesto::TForm1& form) {
  form.Memo->repaint();
  QCoreApplication::processEvents();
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

  // What "&Apri..." does after its dialog, then the window painting the text.
  auto start = Clock::now();
  form.OpenDocument(text_path);
  ShowPendingPaint(form);
  const double open_seconds = SecondsSince(start);

  // What "Apri tabella..." does after its dialog, then the grid painting its rows.
  start = Clock::now();
  form.OpenTable(table_path);
  form.Ricerca->repaint();
  QCoreApplication::processEvents();
  const double table_seconds = SecondsSince(start);

  start = Clock::now();
  form.BtnOk->Press();  // memo text read, pass, memo text set
  ShowPendingPaint(form);
  const double pass_seconds = SecondsSince(start);
  bool changed = form.StatusBar1->SimpleText() == QStringLiteral("Ho sostituito la stringa");

  // The file opened again, then "&Ok" again: the window keeps the table compiled while the
  // grid, the case and the character set stay as they are. ("Ann&ulla" would run the ten
  // thousand replace texts, most of them short words that occur all over the text: a pass of
  // another kind.)
  form.OpenDocument(text_path);
  ShowPendingPaint(form);
  start = Clock::now();
  form.BtnOk->Press();
  ShowPendingPaint(form);
  const double again_seconds = SecondsSince(start);
  changed &= form.StatusBar1->SimpleText() == QStringLiteral("Ho sostituito la stringa");

  start = Clock::now();
  mutatesto::SaveDocument(form.Memo->Text(), out_path);
  const double save_seconds = SecondsSince(start);

  const double file_mb = static_cast<double>(file.st_size) / 1e6;
  const double peak_mb = static_cast<double>(PeakResidentBytes()) / 1e6;
  std::printf("file                 %8.1f MB\n", file_mb);
  std::printf("open and show        %8.3f s   (target <= 0.5 s)\n", open_seconds);
  std::printf("table into the grid  %8.3f s   (%zu rows)\n", table_seconds, table->size());
  std::printf("Ok pass, %5zu rows  %8.3f s   (target <= 0.8 s)%s\n", table->size(), pass_seconds,
              changed ? "" : "  NOTHING REPLACED");
  std::printf("Ok pass again        %8.3f s   (target <= 0.8 s; the table compiled before)\n",
              again_seconds);
  std::printf("save                 %8.3f s   (target < 0.5 s)\n", save_seconds);
  std::printf("peak memory          %8.1f MB = %.2f x the file (target <= 3 x)\n", peak_mb,
              peak_mb / file_mb);
  return changed ? 0 : 1;
}
