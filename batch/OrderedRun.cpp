// SPDX-License-Identifier: GPL-3.0-or-later
#include "OrderedRun.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "BlockingSemaphore.h"

namespace mutatesto::batch {
namespace {

// Joins the threads on every way out, after telling them to take no more work and letting
// any that wait for room go.
class WorkerThreads final {
 public:
  // Room for `count` threads is made at once, so that only a thread's own start can fail.
  WorkerThreads(std::atomic<std::size_t>& next, BlockingSemaphore& room, std::size_t count)
      : next_(next), room_(room) {
    threads_.reserve(count);
  }
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;
  ~WorkerThreads() {
    next_.store(static_cast<std::size_t>(-1) / 2);
    room_.Give(threads_.size());
    for (std::thread& thread : threads_) thread.join();
  }
  template <typename Body>
  void Start(Body body) {
    threads_.emplace_back(body);
  }

 private:
  std::atomic<std::size_t>& next_;
  BlockingSemaphore& room_;
  std::vector<std::thread> threads_;
};

}  // namespace

void RunInOrder(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& work,
                const std::function<void(std::size_t)>& finished, const std::function<void()>& idle,
                std::chrono::milliseconds tick, std::size_t most_ahead) {
  std::mutex mutex;
  std::condition_variable one_done;
  std::vector<char> done(count, 0);
  std::atomic<std::size_t> next{0};
  const std::size_t thread_count =
      std::clamp<std::size_t>(workers, 1, std::max<std::size_t>(count, 1));
  // A piece is taken with a place, given back once it is finished: no more than
  // `most_ahead` are taken and not finished. The stop gives each thread one more, which
  // must not take the count past what it can hold.
  const std::size_t most_places = std::numeric_limits<std::size_t>::max() - thread_count;
  BlockingSemaphore room(std::clamp<std::size_t>(most_ahead, 1, most_places));
  {
    WorkerThreads threads(next, room, thread_count);
    for (std::size_t t = 0; t < thread_count; ++t) {
      try {
        threads.Start([&] {
          for (;;) {
            room.Take();
            const std::size_t i = next++;
            if (i >= count) return;
            work(i);
            const std::lock_guard<std::mutex> lock(mutex);
            done[i] = 1;
            one_done.notify_one();
          }
        });
      } catch (const std::system_error&) {
        // The threads started do all the work; without one nothing would.
        if (t == 0) throw;
        break;
      }
    }
    for (std::size_t i = 0; i < count; ++i) {
      std::unique_lock<std::mutex> lock(mutex);
      while (!done[i]) {
        if (!one_done.wait_for(lock, tick, [&] { return done[i] != 0; })) {
          lock.unlock();
          idle();
          lock.lock();
        }
      }
      lock.unlock();
      finished(i);
      room.Give();
    }
  }
}

}  // namespace mutatesto::batch
