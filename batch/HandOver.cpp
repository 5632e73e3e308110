// SPDX-License-Identifier: GPL-3.0-or-later
#include "HandOver.h"

#include <utility>

namespace mutatesto::batch {

bool HandOver::Give(Piece piece) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return given_up_ || waiting_.size() < kMostWaiting; });
  if (given_up_) return false;
  waiting_.push_back(std::move(piece));
  changed_.notify_all();
  return true;
}

void HandOver::Abandon() {
  const std::lock_guard<std::mutex> lock(mutex_);
  Piece end;
  end.abandoned = true;
  // Goes in even when four pieces already wait, so a failing giver need not wait for room; the
  // taker still gets those pieces first.
  waiting_.push_back(std::move(end));
  changed_.notify_all();
}

HandOver::Piece HandOver::Take() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !waiting_.empty(); });
  Piece piece = std::move(waiting_.front());
  waiting_.pop_front();
  // Giver and taker wait on one condition variable, so all are woken and each tests its own
  // condition again.
  changed_.notify_all();
  return piece;
}

void HandOver::GiveUp() {
  const std::lock_guard<std::mutex> lock(mutex_);
  given_up_ = true;
  changed_.notify_all();
}

}  // namespace mutatesto::batch
