// SPDX-License-Identifier: GPL-3.0-or-later
// A count of places that threads take and give back, whose waits sleep at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace mutatesto::batch {

// A counting semaphore that never spins. std::counting_semaphore (libstdc++) calls
// sched_yield in a loop before it sleeps; with more waiting threads than cores, the spinning
// takes the time of the very threads that would give the place back.
class BlockingSemaphore final {
 public:
  // Starts with `places` free places.
  explicit BlockingSemaphore(std::size_t places) : free_(places) {}
  BlockingSemaphore(const BlockingSemaphore&) = delete;
  BlockingSemaphore& operator=(const BlockingSemaphore&) = delete;

  // Takes a place, sleeping until one is free.
  void Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    freed_.wait(lock, [this] { return free_ > 0; });
    --free_;
  }

  // Gives `count` places back, waking as many waiting threads.
  void Give(std::size_t count = 1) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      free_ += count;
    }
    if (count == 1) {
      freed_.notify_one();
    } else {
      freed_.notify_all();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  std::size_t free_;
};

}  // namespace mutatesto::batch
