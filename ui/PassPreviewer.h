// SPDX-License-Identifier: GPL-3.0-or-later
// What "&Ok" would do, worked out on a thread of its own a moment after the last change.
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "CompiledTable.h"
#include "PassPreview.h"

namespace mutatesto {

// What one preview reads: its own copy of the text, and the table as a pass would use it.
struct PreviewRequest {
  std::string text;
  CompiledTable table;
};

// What to preview: the table, and where its text is copied from.
struct PreviewSource {
  CompiledTable table;
  std::size_t text_size = 0;
  // Appends the bytes [from, to) of the text to `out`, on the window's thread; false when the
  // text is no longer the one the source was made for (then there is no preview).
  std::function<bool(std::size_t from, std::size_t to, std::string& out)> copy;
};

// Restart() after every change; a moment later (the delay) the timer asks MakeRequest for
// what to preview. The text is copied from the source a slice at a time, a turn of the
// window's event loop for each, so that no key waits for the whole copy; then the preview
// runs on the previewer's thread, never on the window's. Its result reaches OnResult on the
// window's thread, unless Restart() or Drop() came meanwhile: a result always belongs to the
// latest request. Drop() stops the copy or the work under way at its next piece without
// waiting for it. No failure of the work leaves the thread: a preview that fails (out of
// memory) tells nothing.
class PassPreviewer final : public QObject {
  Q_OBJECT
 public:
  // Starts the previewer's thread, which waits for work; throws std::system_error when no
  // thread can be made.
  explicit PassPreviewer(QObject* parent = nullptr);
  // Stops the work under way and waits for the thread.
  ~PassPreviewer() override;
  PassPreviewer(const PassPreviewer&) = delete;
  PassPreviewer& operator=(const PassPreviewer&) = delete;

  // Called on the window's thread when the delay is over; nothing: no preview now. The text
  // must change only with a Restart() or a Drop() until its copy is done.
  std::function<std::optional<PreviewSource>()> MakeRequest;
  // Asked on the window's thread when the delay is over: while it says yes, the preview waits
  // another delay.
  std::function<bool()> Busy;
  // Called on the window's thread with the latest request's preview.
  std::function<void(const PassPreview&)> OnResult;

  // Drops the preview under way or due and starts the delay again.
  void Restart();
  // Drops the preview under way or due; none starts until the next Restart().
  void Drop();

  // The delay after the last change, 300 ms unless a test sets another.
  void SetDelay(int milliseconds);
  // Test help: runs on the previewer's thread before each preview starts (it may wait).
  std::function<void()> BeforeWork;
  // Test help: runs on the window's thread after each slice of the text's copy but the last.
  std::function<void()> AfterSlice;

 signals:
  // Emitted after OnResult has taken a result.
  void ResultShown();

 private:
  struct Job {
    PreviewRequest request;
    std::uint64_t generation;
    std::function<void()> before_work;
  };

  // What is being copied for the next preview.
  struct Copying {
    PreviewSource source;
    std::string text;
    std::uint64_t generation;
  };

  void Start();
  // Copies the next slice of the text; once it is whole, hands the preview to the thread.
  void CopySlice();
  void StopCopying();
  void Work();
  void Deliver(std::uint64_t generation, const PassPreview& preview);

  QTimer delay_;
  QTimer slices_;  // a slice of the text each turn of the event loop
  std::optional<Copying> copying_;
  // Only the window's thread writes it; the thread reads it as the stop check.
  std::atomic<std::uint64_t> generation_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Job> pending_;  // under mutex_
  bool ending_ = false;         // under mutex_
  std::thread thread_;
};

}  // namespace mutatesto
