// SPDX-License-Identifier: GPL-3.0-or-later
// Running numbered pieces of work on worker threads and taking their ends in order.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>

namespace mutatesto::batch {

// Runs work(0) ... work(count - 1), each once, on up to `workers` threads of its own (at
// least one; fewer when the system gives no more), taking them in order of number. On the
// calling thread, calls finished(i) for every i in order of number, as soon as work(i) and
// every work before it have returned, and idle() whenever `tick` has passed with nothing to
// finish. No work(i) starts before finished(i - most_ahead) has returned, so that no more
// than `most_ahead` pieces (at least one) are running or waiting to be finished at once.
// Throws std::system_error when not even one thread can be started, and std::bad_alloc when
// memory for the run's lists runs out, before any work has run. `work` must not throw;
// `finished` and `idle` may, and then the threads take no more work and are joined before it
// goes on.
void RunInOrder(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& work,
                const std::function<void(std::size_t)>& finished, const std::function<void()>& idle,
                std::chrono::milliseconds tick,
                std::size_t most_ahead = std::numeric_limits<std::size_t>::max());

}  // namespace mutatesto::batch
