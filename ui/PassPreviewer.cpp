// SPDX-License-Identifier: GPL-3.0-or-later
#include "PassPreviewer.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "LargeBuffer.h"

namespace mutatesto {
namespace {

// The text is copied this much a turn of the window's event loop: a few milliseconds, even
// where its pages are touched for the first time.
constexpr std::size_t kCopySlice = std::size_t{4} << 20;

}  // namespace

PassPreviewer::PassPreviewer(QObject* parent) : QObject(parent) {
  delay_.setSingleShot(true);
  delay_.setInterval(300);
  connect(&delay_, &QTimer::timeout, this, &PassPreviewer::Start);
  slices_.setInterval(0);
  connect(&slices_, &QTimer::timeout, this, &PassPreviewer::CopySlice);
  thread_ = std::thread([this] { Work(); });
}

PassPreviewer::~PassPreviewer() {
  ++generation_;
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
    pending_.reset();
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void PassPreviewer::SetDelay(int milliseconds) { delay_.setInterval(milliseconds); }

void PassPreviewer::Restart() {
  Drop();
  delay_.start();
}

void PassPreviewer::Drop() {
  delay_.stop();
  StopCopying();
  ++generation_;
  const std::lock_guard lock(mutex_);
  pending_.reset();
}

// A timer's slot: nothing may leave it. A preview that cannot start (no memory for the text's
// copy) is simply not shown.
void PassPreviewer::Start() {
  try {
    if (Busy && Busy()) {
      delay_.start();
      return;
    }
    if (!MakeRequest) return;
    std::optional<PreviewSource> source = MakeRequest();
    if (!source) return;
    StopCopying();
    copying_.emplace(Copying{std::move(*source), {}, generation_.load()});
    // Room for the whole text at once, its pages filled in as the slices come.
    ReserveLarge(copying_->text, copying_->source.text_size, 0);
    CopySlice();
  } catch (const std::exception&) {
    StopCopying();
  }
}

// A timer's slot, like Start.
void PassPreviewer::CopySlice() {
  try {
    if (!copying_ || copying_->generation != generation_.load()) return StopCopying();
    std::string& text = copying_->text;
    const std::size_t from = text.size();
    const std::size_t to = std::min(copying_->source.text_size, from + kCopySlice);
    if (!copying_->source.copy(from, to, text) || text.size() != to) return StopCopying();
    if (to < copying_->source.text_size) {
      if (!slices_.isActive()) slices_.start();
      if (AfterSlice) AfterSlice();
      return;
    }
    Job job{PreviewRequest{std::move(text), std::move(copying_->source.table)},
            copying_->generation, BeforeWork};
    StopCopying();
    {
      const std::lock_guard lock(mutex_);
      pending_.emplace(std::move(job));
    }
    wake_.notify_one();
  } catch (const std::exception&) {
    StopCopying();
  }
}

void PassPreviewer::StopCopying() {
  slices_.stop();
  copying_.reset();
}

void PassPreviewer::Work() {
  // The allocator gives a thread its own arena at its first allocation, a reservation of tens of
  // megabytes of address space: taken now, while the window is made, rather than in the middle
  // of whatever the window does when the first preview starts (an open near the memory's end).
  {
    auto* volatile first = new char[64];
    delete[] first;
  }
  for (;;) {
    std::optional<Job> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return ending_ || pending_.has_value(); });
      if (ending_) return;
      job = std::move(pending_);
      pending_.reset();
    }
    const std::uint64_t generation = job->generation;
    const auto stale = [this, generation] { return generation_.load() != generation; };
    try {
      if (job->before_work) job->before_work();
      if (stale()) continue;
      auto preview = std::make_shared<PassPreview>(PreviewSubstitutionPass(
          job->request.text, job->request.table, kPreviewMostRanges, stale));
      // The text's copy goes here, on this thread, not in the window's.
      job.reset();
      if (preview->Stopped || stale()) continue;
      QMetaObject::invokeMethod(
          this, [this, generation, preview] { Deliver(generation, *preview); },
          Qt::QueuedConnection);
    } catch (const std::exception&) {
      // Out of memory: this preview tells nothing.
    }
  }
}

void PassPreviewer::Deliver(std::uint64_t generation, const PassPreview& preview) {
  if (generation != generation_.load() || !OnResult) return;
  OnResult(preview);
  emit ResultShown();
}

}  // namespace mutatesto
