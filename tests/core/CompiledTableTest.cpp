// SPDX-License-Identifier: GPL-3.0-or-later
// CompiledTable: one table shared by passes on many threads at once, and what tells a caller
// that keeps it that it must compile again.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "CompiledTable.h"
#include "LiteralScan.h"
#include "SubstitutionPass.h"
#include "TestCharsets.h"

namespace mutatesto::test {
namespace {

// A long table (its rows filtered) whose later rows find only what earlier rows put in.
SubstitutionTable ChainOfRows() {
  SubstitutionTable table;
  for (int i = 0; i < 60; ++i) {
    table.push_back({"absent " + std::to_string(i), "x"});
    if (i < 10) table.push_back({"<" + std::to_string(i) + ">", "<" + std::to_string(i + 1) + ">"});
  }
  return table;
}

// Texts of one piece and of several.
std::vector<std::string> Texts() {
  std::vector<std::string> texts;
  for (const std::size_t lines : {std::size_t{1}, std::size_t{20000}}) {
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) text += "riga <" + std::to_string(i % 7) + "> <0>\n";
    texts.push_back(text);
  }
  return texts;
}

std::vector<RowFilterUse> FilterUses() {
  std::vector<RowFilterUse> uses = {RowFilterUse::WhenItPays, RowFilterUse::AlwaysHashed};
  for (const LiteralScanKind kind : AvailableLiteralScanKinds()) {
    if (kind == LiteralScanKind::Hyperscan) uses.push_back(RowFilterUse::AlwaysHyperscan);
  }
  return uses;
}

// The scans a table builds at its first passes are shared from then on: passes on four
// threads at once, exact and ignoring case, whole and in place, each give what a pass of an
// unfiltered table gives alone.
TEST(CompiledTable, OneTableServesPassesOnManyThreadsAtOnce) {
  const SubstitutionTable rows = ChainOfRows();
  const std::vector<std::string> texts = Texts();
  for (const Case match : {Case::Exact, Case::Ignore}) {
    std::vector<PassResult> expected;
    const CompiledTable unfiltered(rows, PassDirection::Forward, match, CharacterSet::Utf8(),
                                   RowFilterUse::Never);
    for (const std::string& text : texts) expected.push_back(RunSubstitutionPass(text, unfiltered));
    for (const RowFilterUse use : FilterUses()) {
      SCOPED_TRACE(testing::Message() << "row filter " << static_cast<int>(use) << ", case "
                                      << static_cast<int>(match));
      const CompiledTable table(rows, PassDirection::Forward, match, CharacterSet::Utf8(), use);
      std::vector<std::vector<PassResult>> results(4);
      std::vector<std::thread> threads;
      for (std::size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&, t] {
          for (int round = 0; round < 2; ++round) {
            for (std::size_t i = 0; i < texts.size(); ++i) {
              // Each thread starts with another text, so that the first passes build the
              // scans of both sizes at once.
              const std::string& text = texts[(i + t) % texts.size()];
              results[t].push_back(round == 0 ? RunSubstitutionPass(text, table)
                                              : RunSubstitutionPassInPlace(text, table));
            }
          }
        });
      }
      for (std::thread& thread : threads) thread.join();
      for (std::size_t t = 0; t < results.size(); ++t) {
        for (std::size_t k = 0; k < results[t].size(); ++k) {
          const PassResult& want = expected[(k % texts.size() + t) % texts.size()];
          EXPECT_TRUE(results[t][k].Text == want.Text) << "thread " << t << ", pass " << k;
          EXPECT_EQ(results[t][k].RowCounts, want.RowCounts) << "thread " << t << ", pass " << k;
        }
      }
    }
  }
}

TEST(CompiledTable, IsForTheTableDirectionCaseAndSetItWasCompiledFrom) {
  const SubstitutionTable rows = {{"uno", "1"}, {"due", "2"}};
  const CharacterSet utf8 = CharacterSet::Utf8();
  const CompiledTable table(rows, PassDirection::Forward, Case::Exact, utf8);
  const CompiledTable copy = table;
  EXPECT_TRUE(copy.IsFor(rows, PassDirection::Forward, Case::Exact, utf8));
  EXPECT_FALSE(table.IsFor({{"uno", "1"}, {"due", "3"}}, PassDirection::Forward, Case::Exact, utf8));
  EXPECT_FALSE(table.IsFor({{"uno", "1"}}, PassDirection::Forward, Case::Exact, utf8));
  EXPECT_FALSE(table.IsFor(rows, PassDirection::Reverse, Case::Exact, utf8));
  EXPECT_FALSE(table.IsFor(rows, PassDirection::Forward, Case::Ignore, utf8));
  EXPECT_FALSE(table.IsFor(rows, PassDirection::Forward, Case::Exact, Latin9Set()));
}

}  // namespace
}  // namespace mutatesto::test
