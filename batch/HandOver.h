// SPDX-License-Identifier: GPL-3.0-or-later
// Pieces of a text handed from one thread to another.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

namespace mutatesto::batch {

// A few pieces at most wait at once, so the giver runs only a little ahead of the taker.
class HandOver final {
 public:
  struct Piece {
    std::string bytes;
    std::size_t replaced = 0;  // replacements the giver had made up to this piece
    bool last = false;         // the text ends with this piece
    bool abandoned = false;    // the giver failed; no more pieces come
  };

  // Waits for room, then hands the piece over. False, at once, when the taker has given up.
  bool Give(Piece piece);
  // Tells the taker that no more pieces come, without waiting for room.
  void Abandon();
  // Waits for the next piece.
  [[nodiscard]] Piece Take();
  // The taker stops: Give returns false from now on.
  void GiveUp();

 private:
  static constexpr std::size_t kMostWaiting = 4;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Piece> waiting_;
  bool given_up_ = false;
};

}  // namespace mutatesto::batch
