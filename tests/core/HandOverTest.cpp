// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-over of pieces between two threads: order kept, nothing lost at the last piece,
// and a failure on either side stops the other.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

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

}  // namespace
}  // namespace mutatesto::test
