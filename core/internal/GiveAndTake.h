// SPDX-License-Identifier: GPL-3.0-or-later
// The two ends of a hand-over run at once, one of them on a thread of its own.
#pragma once

#include <exception>
#include <thread>
#include <utility>

#include "HandOver.h"
#include "InternalOnly.h"

namespace mutatesto {

// Which end of a hand-over GiveAndTake starts a thread for; the other runs on the caller's.
enum class OwnThread { Giver, Taker };

namespace give_and_take_internal {

// Runs `beside` on a new thread while `here` runs on this one. Once both have ended, throws
// the failure of `here` or else that of `beside`.
template <typename Beside, typename Here>
void RunBeside(const Beside& beside, const Here& here) {
  std::exception_ptr beside_failure;
  std::thread thread([&] {
    try {
      beside();
    } catch (...) {
      beside_failure = std::current_exception();
    }
  });
  try {
    here();
  } catch (...) {
    thread.join();
    throw;
  }
  thread.join();
  if (beside_failure) std::rethrow_exception(beside_failure);
}

// `work` made to call `stop` when it fails, before the failure goes on.
template <typename Work, typename Stop>
auto StoppingOnFailure(Work work, Stop stop) {
  return [work = std::move(work), stop = std::move(stop)] {
    try {
      work();
    } catch (...) {
      stop();
      throw;
    }
  };
}

}  // namespace give_and_take_internal

// Runs `give`, which hands pieces over through `hand_over`, and `take`, which takes them,
// at the same time: the end `own_thread` names on a thread started for it, the other here.
// An end that throws stops the other (a giver abandons the hand-over, a taker gives up on
// it), so neither waits for ever. Once both have ended the failure is thrown here; when
// both ends failed, that of the end that ran here.
template <typename Piece, typename Give, typename Take>
void GiveAndTake(HandOver<Piece>& hand_over, OwnThread own_thread, Give give, Take take) {
  const auto giver = give_and_take_internal::StoppingOnFailure(
      std::move(give), [&hand_over] { hand_over.Abandon(); });
  const auto taker = give_and_take_internal::StoppingOnFailure(
      std::move(take), [&hand_over] { hand_over.GiveUp(); });
  if (own_thread == OwnThread::Giver) {
    give_and_take_internal::RunBeside(giver, taker);
  } else {
    give_and_take_internal::RunBeside(taker, giver);
  }
}

}  // namespace mutatesto
