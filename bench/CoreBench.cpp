// SPDX-License-Identifier: GPL-3.0-or-later
// Google Benchmark cases for ReplaceAllText, the upper-case image and substitution passes,
// over a 16 MiB Italian-like text, for a large table streamed over a smaller one, and for
// the preview of a pass over 100 MiB beside the pass itself.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "CharacterSet.h"
#include "ItalianText.h"
#include "PassPreview.h"
#include "ReplaceAllText.h"
#include "StreamingPass.h"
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

void PassCase(benchmark::State& state, const SubstitutionTable& table, Case match,
              PassDirection direction) {
  const std::string& text = Text();
  for (auto _ : state) {
    benchmark::DoNotOptimize(RunSubstitutionPass(text, table, match, direction, Utf8Set()));
  }
  SetTextCounters(state, 0);
}

void BM_PassTenRowsForward(benchmark::State& state) {
  PassCase(state, TenRowTable(), Case::Exact, PassDirection::Forward);
}
void BM_PassTenRowsForwardIgnoringCase(benchmark::State& state) {
  PassCase(state, TenRowTable(), Case::Ignore, PassDirection::Forward);
}
void BM_PassTenRowsReverse(benchmark::State& state) {
  PassCase(state, TenRowTable(), Case::Exact, PassDirection::Reverse);
}
void BM_PassTenRowsNothingFound(benchmark::State& state) {
  SubstitutionTable table = TenRowTable();
  for (SubstitutionPair& pair : table) pair.FindText += "zq";
  PassCase(state, table, Case::Exact, PassDirection::Forward);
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

constexpr std::size_t kStreamPiece = std::size_t{1} << 20;  // as the batch program reads

// Feeds `text` in pieces, dropping the result as it comes as if written out; returns the
// most the rows held back after a piece.
std::size_t Stream(std::string_view text, const SubstitutionTable& table) {
  StreamingPass pass(CompiledTable(table, PassDirection::Forward, Case::Exact, Utf8Set()));
  std::string result;
  std::size_t most_held = 0;
  for (std::size_t at = 0; at < text.size(); at += kStreamPiece) {
    pass.Feed(text.substr(at, kStreamPiece), result);
    most_held = std::max(most_held, pass.HeldCapacity());
    result.clear();
  }
  pass.Finish(result);
  benchmark::DoNotOptimize(result.data());
  return most_held;
}

// The common case: a few rows over a large file.
void BM_StreamTenRows(benchmark::State& state) {
  for (auto _ : state) Stream(Text(), TenRowTable());
  SetTextCounters(state, 0);
}

double PeakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// 10,000 rows over 2 MiB fed in pieces as the batch program feeds a file: the ten
// rows and the ten undoing them, in turns, so that every row has words to replace.
// What the rows hold back must stay bounded by their find texts, not by rows x piece.
void BM_StreamTenThousandRows(benchmark::State& state) {
  static const std::string text = MakeItalianText(2u << 20);
  SubstitutionTable table;
  for (int turn = 0; turn < 1000; ++turn) {
    for (SubstitutionPair pair : TenRowTable()) {
      if (turn % 2 == 1) std::swap(pair.FindText, pair.ReplaceText);
      table.push_back(pair);
    }
  }
  const double peak_before = PeakResidentMiB();
  std::size_t most_held = 0;
  for (auto _ : state) most_held = std::max(most_held, Stream(text, table));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["held_bytes"] = static_cast<double>(most_held);
  state.counters["peak_rss_growth_MiB"] = PeakResidentMiB() - peak_before;
}

const std::string& HundredMiB() {
  static const std::string text = MakeItalianText(100u << 20);
  return text;
}

// What "Ok" would do, worked out without the result: each row's count and the changed
// ranges, with at most as many ranges as the benchmark's argument (the ten rows make about
// two million: past the default limit the preview gives up the ranges and counts the rows
// from there on with the pass). Its peak memory beyond the text is the edits, a window and
// the ranges.
void PreviewCase(benchmark::State& state, const SubstitutionTable& table, Case match) {
  const std::string& text = HundredMiB();
  const CompiledTable compiled(table, PassDirection::Forward, match, Utf8Set());
  const auto most_ranges = static_cast<std::size_t>(state.range(0));
  const double peak_before = PeakResidentMiB();
  PassPreview preview;
  for (auto _ : state) preview = PreviewSubstitutionPass(text, compiled, most_ranges);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  std::size_t replaced = 0;
  for (const std::size_t count : preview.RowCounts) replaced += count;
  state.counters["replaced"] = static_cast<double>(replaced);
  state.counters["ranges"] = static_cast<double>(preview.Ranges.size());
  state.counters["ranges_complete"] = preview.RangesComplete ? 1 : 0;
  state.counters["peak_rss_growth_MiB"] = PeakResidentMiB() - peak_before;
}

// The pass the preview stands for, result and all.
void OnePassCase(benchmark::State& state, const SubstitutionTable& table, Case match) {
  const std::string& text = HundredMiB();
  const CompiledTable compiled(table, PassDirection::Forward, match, Utf8Set());
  for (auto _ : state) benchmark::DoNotOptimize(RunSubstitutionPass(text, compiled));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Preview100MiBTenRows(benchmark::State& state) {
  PreviewCase(state, TenRowTable(), Case::Exact);
}
void BM_Pass100MiBTenRows(benchmark::State& state) {
  OnePassCase(state, TenRowTable(), Case::Exact);
}
void BM_Preview100MiBTenRowsIgnoringCase(benchmark::State& state) {
  PreviewCase(state, TenRowTable(), Case::Ignore);
}
void BM_Pass100MiBTenRowsIgnoringCase(benchmark::State& state) {
  OnePassCase(state, TenRowTable(), Case::Ignore);
}
void BM_Preview100MiBTenThousandRows(benchmark::State& state) {
  PreviewCase(state, TenThousandRowTable(), Case::Exact);
}
void BM_Pass100MiBTenThousandRows(benchmark::State& state) {
  OnePassCase(state, TenThousandRowTable(), Case::Exact);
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
BENCHMARK(BM_StreamTenRows)->Unit(kUnit);
BENCHMARK(BM_StreamTenThousandRows)->Unit(kUnit);
BENCHMARK(BM_Preview100MiBTenRows)->Unit(kUnit)->Arg(kPreviewMostRanges)->Arg(4 << 20);
BENCHMARK(BM_Pass100MiBTenRows)->Unit(kUnit);
BENCHMARK(BM_Preview100MiBTenRowsIgnoringCase)->Unit(kUnit)->Arg(kPreviewMostRanges)->Arg(4 << 20);
BENCHMARK(BM_Pass100MiBTenRowsIgnoringCase)->Unit(kUnit);
BENCHMARK(BM_Preview100MiBTenThousandRows)->Unit(kUnit)->Arg(kPreviewMostRanges)->Arg(4 << 20);
BENCHMARK(BM_Pass100MiBTenThousandRows)->Unit(kUnit);

}  // namespace
}  // namespace mutatesto::bench

BENCHMARK_MAIN();
