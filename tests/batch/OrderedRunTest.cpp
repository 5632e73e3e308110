// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered work on worker threads, finished in order of number on the calling thread: each
// piece once, none finished before it and every one before it are done, none held back
// longer, and a failure on the calling side stops the workers without leaving one running.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "OrderedRun.h"

namespace mutatesto::batch::test {
namespace {

using namespace std::chrono_literals;

// Long enough for any honest wait; a wait that runs out is the failure, not a hang.
constexpr auto kPatience = 10s;
constexpr auto kTick = 1ms;

// Waits until `ready` holds or kPatience has passed; whether it held.
template <typename Ready>
bool WaitFor(Ready ready) {
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(100us);
  }
  return true;
}

// What a run saw: each piece's work counted, returned, and on which thread.
class Record final {
 public:
  explicit Record(std::size_t count)
      : runs_(std::make_unique<std::atomic<int>[]>(count)),
        returned_(std::make_unique<std::atomic<bool>[]>(count)),
        count_(count) {}

  void Ran(std::size_t i) {
    ++runs_[i];
    const std::lock_guard<std::mutex> lock(mutex_);
    work_threads_.insert(std::this_thread::get_id());
  }
  void Returned(std::size_t i) {
    returned_[i] = true;
    ++returned_count_;
  }
  [[nodiscard]] int Runs(std::size_t i) const { return runs_[i]; }
  [[nodiscard]] bool HasReturned(std::size_t i) const { return returned_[i]; }
  [[nodiscard]] std::size_t ReturnedCount() const { return returned_count_; }
  // Whether work(0) ... work(last) have all returned.
  [[nodiscard]] bool AllReturnedUpTo(std::size_t last) const {
    for (std::size_t j = 0; j <= last && j < count_; ++j) {
      if (!returned_[j]) return false;
    }
    return true;
  }
  [[nodiscard]] std::set<std::thread::id> WorkThreads() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return work_threads_;
  }

 private:
  std::unique_ptr<std::atomic<int>[]> runs_;
  std::unique_ptr<std::atomic<bool>[]> returned_;
  std::size_t count_;
  std::atomic<std::size_t> returned_count_{0};
  mutable std::mutex mutex_;
  std::set<std::thread::id> work_threads_;
};

struct Shape {
  const char* name;
  std::size_t count;
  unsigned workers;
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

class OrderedRunShape : public testing::TestWithParam<Shape> {};

TEST_P(OrderedRunShape, RunsEachPieceOnceAndFinishesThemInOrderOnTheCallingThread) {
  const Shape& shape = GetParam();
  Record record(shape.count);
  std::vector<std::size_t> finished_order;
  std::vector<std::size_t> finished_too_early;
  bool finished_elsewhere = false;
  const std::thread::id caller = std::this_thread::get_id();

  RunInOrder(
      shape.count, shape.workers,
      [&](std::size_t i) {
        record.Ran(i);
        // Later pieces take less time, so that they tend to end before earlier ones.
        std::this_thread::sleep_for(std::chrono::microseconds((shape.count - i) % 7 * 50));
        record.Returned(i);
      },
      [&](std::size_t i) {
        finished_elsewhere |= std::this_thread::get_id() != caller;
        if (!record.AllReturnedUpTo(i)) finished_too_early.push_back(i);
        finished_order.push_back(i);
      },
      [] {}, kTick);

  std::vector<std::size_t> in_order(shape.count);
  for (std::size_t i = 0; i < shape.count; ++i) in_order[i] = i;
  EXPECT_EQ(finished_order, in_order);
  EXPECT_EQ(finished_too_early, std::vector<std::size_t>{});
  EXPECT_FALSE(finished_elsewhere);
  for (std::size_t i = 0; i < shape.count; ++i) ASSERT_EQ(record.Runs(i), 1) << "work(" << i << ")";
  const std::set<std::thread::id> threads = record.WorkThreads();
  EXPECT_LE(threads.size(), std::max(shape.workers, 1u));
  EXPECT_EQ(threads.count(caller), 0u) << "work ran on the calling thread";
}

const Shape kShapes[] = {
    {"NothingToRun", 0, 4},
    {"OnePiece", 1, 4},
    {"MoreWorkersThanPieces", 3, 8},
    {"NoWorkersStillRunsOnOne", 5, 0},
    {"OneWorker", 20, 1},
    {"ManyPiecesOnFewWorkers", 300, 3},
};

INSTANTIATE_TEST_SUITE_P(Shapes, OrderedRunShape, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<Shape>& info) { return info.param.name; });

TEST(OrderedRun, WaitsForAnEarlierPieceThatEndsAfterAllTheLaterOnes) {
  constexpr std::size_t kCount = 8;
  Record record(kCount);
  bool later_ones_ended = false;
  std::vector<std::size_t> finished_order;

  RunInOrder(
      kCount, kCount,
      [&](std::size_t i) {
        record.Ran(i);
        if (i == 0)
          later_ones_ended = WaitFor([&] { return record.ReturnedCount() == kCount - 1; });
        record.Returned(i);
      },
      [&](std::size_t i) {
        EXPECT_TRUE(record.HasReturned(0)) << "finished(" << i << ") before work(0) returned";
        finished_order.push_back(i);
      },
      [] {}, kTick);

  EXPECT_TRUE(later_ones_ended);
  EXPECT_EQ(finished_order, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// The batch shows each file's report as soon as it can: a run that finished nothing until
// every piece had ended would keep the last piece here waiting in vain.
TEST(OrderedRun, FinishesAPieceWhileLaterOnesAreStillRunning) {
  constexpr std::size_t kCount = 3;
  std::atomic<std::size_t> finished_count{0};
  std::atomic<bool> last_saw_the_others_finished{false};

  RunInOrder(
      kCount, kCount,
      [&](std::size_t i) {
        if (i == kCount - 1) {
          last_saw_the_others_finished = WaitFor([&] { return finished_count == kCount - 1; });
        }
      },
      [&](std::size_t) { ++finished_count; }, [] {}, kTick);

  EXPECT_TRUE(last_saw_the_others_finished);
  EXPECT_EQ(finished_count, kCount);
}

// A run over many pieces holds what the pieces leave only for the few that are ahead of
// the one finished last.
TEST(OrderedRun, StartsNoPieceMoreThanMostAheadOfTheLastFinished) {
  constexpr std::size_t kCount = 400;
  constexpr std::size_t kMostAhead = 5;
  std::atomic<std::size_t> finished_count{0};
  std::atomic<std::size_t> too_far_ahead{0};
  std::vector<std::size_t> finished_order;

  RunInOrder(
      kCount, 8,
      [&](std::size_t i) {
        if (i >= finished_count + kMostAhead) ++too_far_ahead;
        // Later pieces end first, as far as they are let.
        std::this_thread::sleep_for(std::chrono::microseconds((kCount - i) % 5 * 40));
      },
      [&](std::size_t i) {
        finished_order.push_back(i);
        ++finished_count;
      },
      [] {}, kTick, kMostAhead);

  EXPECT_EQ(too_far_ahead, 0u);
  ASSERT_EQ(finished_order.size(), kCount);
  for (std::size_t i = 0; i < kCount; ++i) ASSERT_EQ(finished_order[i], i);
}

TEST(OrderedRun, TellsTheCallingThreadWhileItWaits) {
  std::atomic<int> idle_calls{0};
  std::atomic<bool> idle_elsewhere{false};
  bool work_saw_idle_calls = false;
  const std::thread::id caller = std::this_thread::get_id();

  RunInOrder(
      1, 1, [&](std::size_t) { work_saw_idle_calls = WaitFor([&] { return idle_calls >= 3; }); },
      [](std::size_t) {},
      [&] {
        idle_elsewhere = idle_elsewhere || std::this_thread::get_id() != caller;
        ++idle_calls;
      },
      kTick);

  EXPECT_TRUE(work_saw_idle_calls);
  EXPECT_FALSE(idle_elsewhere);
}

// Where the calling side fails, the workers take no more pieces, and the ones running have
// returned before the failure reaches the caller: nothing is left touching the run's state.
struct CallerFailure {
  const char* name;
  bool in_finished;  // else in idle
};

void PrintTo(const CallerFailure& failure, std::ostream* out) { *out << failure.name; }

class OrderedRunCallerFailure : public testing::TestWithParam<CallerFailure> {};

TEST_P(OrderedRunCallerFailure, StopsTheWorkersAndJoinsThemBeforeItThrows) {
  constexpr std::size_t kCount = 10000;
  const bool in_finished = GetParam().in_finished;
  std::atomic<std::size_t> started{0};
  std::atomic<int> running{0};

  const auto run = [&] {
    RunInOrder(
        kCount, 4,
        [&](std::size_t) {
          ++started;
          ++running;
          std::this_thread::sleep_for(2ms);
          --running;
        },
        [&](std::size_t i) {
          if (in_finished && i == 2) throw std::runtime_error("cannot tell the report");
        },
        [&] {
          if (!in_finished) throw std::runtime_error("cannot show the progress");
        },
        kTick);
  };

  EXPECT_THROW(run(), std::runtime_error);
  EXPECT_EQ(running, 0) << "a worker still runs after the run returned";
  EXPECT_LT(started, kCount) << "the workers went on after the failure";
  const std::size_t started_when_it_threw = started;
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(started, started_when_it_threw) << "a worker started a piece after the run returned";
}

const CallerFailure kCallerFailures[] = {{"WhenFinishingAPiece", true}, {"WhileWaiting", false}};

INSTANTIATE_TEST_SUITE_P(Failures, OrderedRunCallerFailure, testing::ValuesIn(kCallerFailures),
                         [](const testing::TestParamInfo<CallerFailure>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace mutatesto::batch::test
