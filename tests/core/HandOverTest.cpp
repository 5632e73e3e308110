// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-over of pieces between two threads: order kept, nothing lost at the last piece,
// and a failure on either side stops the other and comes out on the caller's thread.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "GiveAndTake.h"
#include "HandOver.h"

namespace mutatesto::test {
namespace {

TEST(HandOver, EveryPieceArrivesInOrderTheLastOneToo) {
  HandOver<int> hand_over;
  constexpr int kPieces = 10000;
  std::thread giver([&] {
    for (int i = 0; i < kPieces; ++i) ASSERT_TRUE(hand_over.Give(i));
  });
  std::vector<int> taken;
  while (taken.size() < kPieces) taken.push_back(*hand_over.Take());
  giver.join();
  for (int i = 0; i < kPieces; ++i) ASSERT_EQ(taken[i], i);
}

TEST(HandOver, AGiverThatFailsEndsTheTakersWaitAfterWhatItGave) {
  HandOver<std::string> hand_over;
  std::thread giver([&] {
    hand_over.Give("one");
    hand_over.Abandon();
  });
  EXPECT_EQ(hand_over.Take(), "one");
  EXPECT_FALSE(hand_over.Take().has_value());
  giver.join();
}

TEST(HandOver, ATakerThatGivesUpFreesAGiverWaitingForRoom) {
  HandOver<int> hand_over;
  std::thread giver([&] {
    // Fills the room, then waits until the taker gives up; no give succeeds after that.
    int given = 0;
    while (hand_over.Give(given)) ++given;
    EXPECT_GE(given, 1);
  });
  EXPECT_EQ(hand_over.Take(), 0);
  hand_over.GiveUp();
  giver.join();
  EXPECT_FALSE(hand_over.Give(1));
}

TEST(GiveAndTake, EachEndStopsWhenTheOtherFailsAndTheFailureComesOutHere) {
  constexpr int kPieces = 1000;
  constexpr int kNever = -1;
  constexpr int kOnAbandon = -2;  // the taker fails when told no more pieces come
  struct Row {
    const char* name;
    OwnThread own_thread;
    int giver_fails_at;  // the piece it throws instead of giving, kPieces after the last
    int taker_fails_at;  // the piece it throws instead of keeping
    int taken;
    const char* thrown;
  };
  const Row rows[] = {
      {"NeitherFailsGiverOnItsOwnThread", OwnThread::Giver, kNever, kNever, kPieces, "nothing"},
      {"NeitherFailsTakerOnItsOwnThread", OwnThread::Taker, kNever, kNever, kPieces, "nothing"},
      {"GiverFailsOnItsOwnThread", OwnThread::Giver, 500, kNever, 500, "giver"},
      {"GiverFailsHere", OwnThread::Taker, 500, kNever, 500, "giver"},
      // The giver is then waiting for room: only the taker's giving up frees it.
      {"TakerFailsOnItsOwnThread", OwnThread::Taker, kNever, 2, 2, "taker"},
      {"TakerFailsHere", OwnThread::Giver, kNever, 2, 2, "taker"},
      {"BothFailAndTheTakerHereWins", OwnThread::Giver, kPieces, kOnAbandon, kPieces, "taker"},
      {"BothFailAndTheGiverHereWins", OwnThread::Taker, kPieces, kOnAbandon, kPieces, "giver"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HandOver<int> hand_over;
    std::vector<int> taken;
    std::string thrown = "nothing";
    try {
      GiveAndTake(
          hand_over, row.own_thread,
          [&] {
            for (int i = 0; i < kPieces; ++i) {
              if (i == row.giver_fails_at) throw std::runtime_error("giver");
              if (!hand_over.Give(i)) return;
            }
            if (row.giver_fails_at == kPieces) throw std::runtime_error("giver");
            hand_over.Give(kNever);
          },
          [&] {
            for (;;) {
              const std::optional<int> piece = hand_over.Take();
              if (!piece && row.taker_fails_at == kOnAbandon) throw std::runtime_error("taker");
              if (!piece || *piece == kNever) return;
              if (*piece == row.taker_fails_at) throw std::runtime_error("taker");
              taken.push_back(*piece);
            }
          });
    } catch (const std::runtime_error& failure) {
      thrown = failure.what();
    }
    EXPECT_EQ(thrown, row.thrown);
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(row.taken));
    for (int i = 0; i < row.taken; ++i) ASSERT_EQ(taken[i], i);
  }
}

}  // namespace
}  // namespace mutatesto::test
