// SPDX-License-Identifier: GPL-3.0-or-later
// Long work done off the window's thread, so that the window repaints and tells what it is
// doing, while the user's input waits as if the window's thread were busy with the work.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "ProgressIndicator.h"

class QTimer;
class QWidget;

namespace mutatesto {

// While it lives: nothing shows at first; once the work has run for the indicator delay,
// `indicator` shows the latest step until the object goes. Input to the program's widgets,
// drops on them (taken as a copy) and the window's close requests are held meanwhile and
// given back, in order, at the end.
class LongWork final {
 public:
  LongWork(QWidget& window, ProgressIndicator& indicator);
  ~LongWork();
  LongWork(const LongWork&) = delete;
  LongWork& operator=(const LongWork&) = delete;

  // Runs `piece` on a thread of its own and returns when it is done, throwing what it
  // threw. Meanwhile the window's thread repaints and runs timers; user input stays queued
  // until the event loop next runs without this. `piece` must touch no widget.
  void Run(const std::function<void()>& piece);

  // Sets the step to show, from any thread. `total` 0: the step has no count.
  void Report(const QString& step, int done = 0, int total = 0);

  // Lets the window repaint in the middle of work done on its own thread; does nothing
  // when no LongWork runs.
  static void Breathe();

  // How long work runs before the indicator shows; 1 s unless a test sets another.
  static void SetIndicatorDelay(int milliseconds);

 private:
  class HeldEvents;

  void ShowLatestStep();

  QWidget& window_;
  ProgressIndicator& indicator_;
  QElapsedTimer clock_;
  QTimer* poll_;
  std::unique_ptr<HeldEvents> held_events_;
  std::mutex step_lock_;
  QString step_;
  int done_ = 0;
  int total_ = 0;
  std::atomic<bool> step_changed_{false};
  bool indicator_due_ = false;
};

}  // namespace mutatesto
