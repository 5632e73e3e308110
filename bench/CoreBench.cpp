// SPDX-License-Identifier: GPL-3.0-or-later
// Google Benchmark cases for ReplaceAllText, the upper-case image and substitution passes,
// over a 16 MiB Italian-like text.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "CharacterSet.h"
#include "ItalianText.h"
#include "ReplaceAllText.h"
#include "SubstitutionPass.h"

namespace mutatesto::bench {
namespace {

const std::string& Text() {
  static const std::string text = MakeItalianText(16u << 20);
  return text;
}

const CharacterSet& Utf8Set() {
  static const CharacterSet set = CharacterSet::Utf8();
  return set;
}

std::size_t CountOccurrences(std::string_view text, std::string_view pattern) {
  std::size_t count = 0;
  for (std::size_t at = text.find(pattern); at != std::string_view::npos;
       at = text.find(pattern, at + pattern.size())) {
    ++count;
  }
  return count;
}

void SetTextCounters(benchmark::State& state, std::size_t matches_per_run) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Text().size()));
  if (matches_per_run > 0) {
    state.counters["ns_per_match"] = benchmark::Counter(
        static_cast<double>(matches_per_run) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["matches"] = static_cast<double>(matches_per_run);
  }
}

void ReplaceCase(benchmark::State& state, const char* pattern, const char* replacement,
                 ReplaceFlags flags) {
  const std::string& text = Text();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReplaceAllText(text, pattern, replacement, flags, Utf8Set()));
  }
  SetTextCounters(state, (flags & IgnoreCase) != 0 ? 0 : CountOccurrences(text, pattern));
}

void BM_ReplaceAllTextWord(benchmark::State& state) {
  ReplaceCase(state, "perché", "poiché", ReplaceAll);
}
void BM_ReplaceAllTextWordIgnoringCase(benchmark::State& state) {
  ReplaceCase(state, "PERCHÉ", "poiché", ReplaceAll | IgnoreCase);
}
void BM_ReplaceAllTextNoMatch(benchmark::State& state) {
  ReplaceCase(state, "zanzara", "mosca", ReplaceAll);
}
void BM_ReplaceAllTextOneLetterLonger(benchmark::State& state) {
  ReplaceCase(state, "e", "è", ReplaceAll);
}
void BM_ReplaceAllTextOneLetterSameLength(benchmark::State& state) {
  ReplaceCase(state, "e", "E", ReplaceAll);
}
void BM_ReplaceAllTextOneLetterDeleted(benchmark::State& state) {
  ReplaceCase(state, "e", "", ReplaceAll);
}

void BM_UpperCaseImage(benchmark::State& state) {
  const std::string& text = Text();
  std::string image(text.size(), '\0');
  for (auto _ : state) {
    Utf8Set().WriteUpperCaseImage(text, image.data());
    benchmark::DoNotOptimize(image.data());
  }
  SetTextCounters(state, 0);
}

void PassCase(benchmark::State& state, const SubstitutionTable& table, bool ignore_case,
              PassDirection direction) {
  const std::string& text = Text();
  for (auto _ : state) {
    benchmark::DoNotOptimize(RunSubstitutionPass(text, table, ignore_case, direction, Utf8Set()));
  }
  SetTextCounters(state, 0);
}

void BM_PassTenRowsForward(benchmark::State& state) {
  PassCase(state, TenRowTable(), false, PassDirection::Forward);
}
void BM_PassTenRowsForwardIgnoringCase(benchmark::State& state) {
  PassCase(state, TenRowTable(), true, PassDirection::Forward);
}
void BM_PassTenRowsReverse(benchmark::State& state) {
  PassCase(state, TenRowTable(), false, PassDirection::Reverse);
}
void BM_PassTenRowsNothingFound(benchmark::State& state) {
  SubstitutionTable table = TenRowTable();
  for (SubstitutionPair& pair : table) pair.FindText += "zq";
  PassCase(state, table, false, PassDirection::Forward);
}

// The floor: one copy of the text per row.
void BM_TenMemcpyOfTheText(benchmark::State& state) {
  const std::string& text = Text();
  std::string copy(text.size(), '\0');
  for (auto _ : state) {
    for (int i = 0; i < 10; ++i) {
      std::memcpy(copy.data(), text.data(), text.size());
      benchmark::ClobberMemory();
    }
  }
  SetTextCounters(state, 0);
}

constexpr auto kUnit = benchmark::kMillisecond;
BENCHMARK(BM_ReplaceAllTextWord)->Unit(kUnit);
BENCHMARK(BM_ReplaceAllTextWordIgnoringCase)->Unit(kUnit);
BENCHMARK(BM_ReplaceAllTextNoMatch)->Unit(kUnit);
BENCHMARK(BM_ReplaceAllTextOneLetterLonger)->Unit(kUnit);
BENCHMARK(BM_ReplaceAllTextOneLetterSameLength)->Unit(kUnit);
BENCHMARK(BM_ReplaceAllTextOneLetterDeleted)->Unit(kUnit);
BENCHMARK(BM_UpperCaseImage)->Unit(kUnit);
BENCHMARK(BM_PassTenRowsForward)->Unit(kUnit);
BENCHMARK(BM_PassTenRowsForwardIgnoringCase)->Unit(kUnit);
BENCHMARK(BM_PassTenRowsReverse)->Unit(kUnit);
BENCHMARK(BM_PassTenRowsNothingFound)->Unit(kUnit);
BENCHMARK(BM_TenMemcpyOfTheText)->Unit(kUnit);

}  // namespace
}  // namespace mutatesto::bench

BENCHMARK_MAIN();
