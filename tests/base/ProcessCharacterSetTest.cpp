// SPDX-License-Identifier: GPL-3.0-or-later
// The process's character set: taken from LC_CTYPE, renewed on request, set by tests.
#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <string>

#include "ProcessCharacterSet.h"

namespace mutatesto {
namespace {

using Kind = CharacterSet::Kind;

// Changes the process's LC_CTYPE for one test and puts it and the process's set back.
class ProcessLocale : public testing::Test {
 protected:
  // A null locale asks for the current name without changing it. The name is copied into a string
  // because a later setlocale may overwrite the text behind the pointer.
  void SetUp() override { saved_ = std::setlocale(LC_CTYPE, nullptr); }
  void TearDown() override {
    std::setlocale(LC_CTYPE, saved_.c_str());
    // The set is shared by the whole process, so it is read again once the old locale is back;
    // otherwise the next test would start with this test's set.
    RenewProcessCharacterSet();
  }

 private:
  std::string saved_;
};

TEST_F(ProcessLocale, RenewalFollowsLcCtype) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  RenewProcessCharacterSet();
  EXPECT_EQ(ProcessCharacterSet().kind(), Kind::Utf8);
  EXPECT_TRUE(ProcessTextIsUtf8());
  EXPECT_EQ(ProcessCharacterSet().UpperCaseImage("città"), "CITTÀ");

  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  EXPECT_EQ(ProcessCharacterSet().kind(), Kind::Utf8) << "only a renewal reads the locale";
  RenewProcessCharacterSet();
  EXPECT_EQ(ProcessCharacterSet().kind(), Kind::SingleByte);
  EXPECT_FALSE(ProcessTextIsUtf8());
}

TEST_F(ProcessLocale, SetReplacesItUntilTheNextRenewal) {
  std::array<unsigned char, 256> upper{};
  // Each byte is its own upper case, so the table changes no letter; 0x81 is then made the sole
  // lead byte.
  for (int byte = 0; byte < 256; ++byte) upper[byte] = static_cast<unsigned char>(byte);
  std::array<bool, 256> lead_bytes{};
  lead_bytes[0x81] = true;

  SetProcessCharacterSet(CharacterSet::DoubleByte(upper, lead_bytes));

  EXPECT_EQ(ProcessCharacterSet().kind(), Kind::DoubleByte);
  EXPECT_TRUE(ProcessCharacterSet().IsLeadByte(0x81));
  // The locale is fixed first so that the renewal gives Utf8 whatever locale the test began in.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  RenewProcessCharacterSet();
  EXPECT_EQ(ProcessCharacterSet().kind(), Kind::Utf8);
}

}  // namespace
}  // namespace mutatesto
