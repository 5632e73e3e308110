// SPDX-License-Identifier: GPL-3.0-or-later
// Pieces of work handed from one thread to another.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "InternalOnly.h"

namespace mutatesto {

// A few pieces at most wait at once, so the giver runs only a little ahead of the taker.
template <typename Piece>
class HandOver final {
 public:
  // Waits for room, then hands the piece over. False, at once, when the taker has given up.
  bool Give(Piece piece) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return given_up_ || waiting_.size() < kMostWaiting; });
    if (given_up_) return false;
    waiting_.push_back(std::move(piece));
    changed_.notify_all();
    return true;
  }

  // Tells the taker that no more pieces come (the giver failed), without waiting for room.
  void Abandon() {
    const std::lock_guard<std::mutex> lock(mutex_);
    waiting_.emplace_back(std::nullopt);
    changed_.notify_all();
  }

  // Waits for the next piece; nothing once the giver has abandoned.
  [[nodiscard]] std::optional<Piece> Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !waiting_.empty(); });
    std::optional<Piece> piece = std::move(waiting_.front());
    waiting_.pop_front();
    changed_.notify_all();
    return piece;
  }

  // The taker stops: Give returns false from now on.
  void GiveUp() {
    const std::lock_guard<std::mutex> lock(mutex_);
    given_up_ = true;
    changed_.notify_all();
  }

 private:
  static constexpr std::size_t kMostWaiting = 4;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::optional<Piece>> waiting_;
  bool given_up_ = false;
};

}  // namespace mutatesto
