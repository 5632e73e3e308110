// SPDX-License-Identifier: GPL-3.0-or-later
// Long work done off the window's thread, so that the window repaints and tells what it is
// doing, while the user's input waits as if the window's thread were busy with the work.
//
// Qt tells when the work is over (QFutureWatcher) and carries its failure back (QPromise,
// QFuture). These parts are our own:
// - The thread. Qt's pool (QtConcurrent::run) only logs a thread it cannot make, and the
//   window would wait for ever; a thread of our own throws, and the user is told why.
// - A nested event loop. The callers are handlers that go on with what the work gave (a
//   text read, a pass's outcome) or fail with what it threw; a continuation
//   (QFuture::then) would cut each of them in two and let the user act in between.
// - The held input. Nothing in Qt holds input until a future ends. The nested loop leaves
//   the window system's keys and clicks queued, but drops and close requests are not input
//   to it, and events sent to a widget directly pass no queue at all.
// - The indicator's delay. QProgressDialog waits before it shows, but it is a dialog of its
//   own; this indicator takes the status bar's place, shown by a single-shot timer.
// - The steps. A future's progress only grows and ends with the future, while a step is
//   told before the thread starts too, and may count rows and then a percentage.
// - Breathe. The memo takes in a new text on the window's thread, as widgets must; the
//   window repaints only if the event loop runs between the text's pieces.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "ProgressIndicator.h"

class QWidget;

namespace mutatesto {

// While it lives: nothing shows at first; once the work has run for the indicator delay,
// `indicator` shows the latest step until the object goes. Input to the program's widgets,
// drops on them (taken as a copy) and the window's close requests are held meanwhile and
// given back, in order, at the end.
class LongWork final : public QObject {
  Q_OBJECT
 public:
  LongWork(QWidget& window, ProgressIndicator& indicator);
  ~LongWork() override;
  LongWork(const LongWork&) = delete;
  LongWork& operator=(const LongWork&) = delete;

  // Runs `piece` on a thread of its own and returns when it is done, throwing what it
  // threw. Meanwhile the window's thread repaints and runs timers; user input stays queued
  // until the event loop next runs without this. `piece` must touch no widget.
  void Run(const std::function<void()>& piece);

  // Sets the step to show, from any thread. `total` 0: the step has no count.
  void Report(const QString& step, int done = 0, int total = 0);

  // Lets the window repaint, at most every few hundredths of a second, in the middle of
  // work done on its own thread (connect a "piece done" signal to it). Input stays held.
  void Breathe();

  // Whether some long work is under way: a LongWork object lives.
  [[nodiscard]] static bool Running();

  // How long work runs before the indicator shows; 1 s unless a test sets another.
  static void SetIndicatorDelay(int milliseconds);

 private:
  class HeldEvents;

  void ShowIndicator();

  ProgressIndicator& indicator_;
  std::unique_ptr<HeldEvents> held_events_;
  QElapsedTimer since_breath_;
  bool indicator_due_ = false;
  QString step_;
  int done_ = 0;
  int total_ = 0;
  bool has_step_ = false;
};

}  // namespace mutatesto
