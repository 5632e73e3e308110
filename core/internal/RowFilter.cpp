// SPDX-License-Identifier: GPL-3.0-or-later
#include "RowFilter.h"

#include <algorithm>

namespace mutatesto {
namespace {

// Fewer rows than this are cheaper to run than to filter.
constexpr std::size_t kFewestRowsFiltered = 32;
// From this size of text on, Hyperscan's build (about 50 µs a needle) pays for its speed
// on any text.
constexpr std::size_t kHyperscanFrom = std::size_t{16} << 20;
// Windows of changes closer than this are looked at as one.
constexpr std::size_t kJoinedWindows = 4096;

RowFilterUse& Use() {
  static RowFilterUse use = RowFilterUse::WhenItPays;
  return use;
}

}  // namespace

void ChooseRowFilterUse(RowFilterUse use) { Use() = use; }
RowFilterUse ChosenRowFilterUse() { return Use(); }

std::optional<LiteralScanKind> RowFilter::ScanFor(std::size_t rows, std::size_t text_size) {
  switch (Use()) {
    case RowFilterUse::Never:
      return std::nullopt;
    case RowFilterUse::AlwaysHashed:
      return LiteralScanKind::Hashed;
    case RowFilterUse::AlwaysHyperscan:
      return LiteralScanKind::Hyperscan;
    case RowFilterUse::WhenItPays:
      break;
  }
  if (rows < kFewestRowsFiltered) return std::nullopt;
  return text_size >= kHyperscanFrom ? LiteralScanKind::Hyperscan : LiteralScanKind::Hashed;
}

RowFilter::RowFilter(const std::vector<std::string_view>& needles, LiteralScanKind kind)
    : scan_(MakeLiteralScan(needles, kind)), may_occur_(needles.size(), 0) {
  for (const std::string_view needle : needles) longest_ = std::max(longest_, needle.size());
}

void RowFilter::MarkIn(std::string_view text) { scan_->MarkOccurring(text, may_occur_); }

void RowFilter::MarkAround(std::string_view text, std::span<const std::size_t> starts,
                           std::size_t inserted) {
  if (starts.empty() || longest_ == 0) return;
  const std::size_t reach = longest_ - 1;
  // Windows close together are joined; when they cover much of the text, it is looked at
  // whole.
  std::vector<std::pair<std::size_t, std::size_t>> windows;
  std::size_t covered = 0;
  for (const std::size_t start : starts) {
    const std::size_t from = start > reach ? start - reach : 0;
    const std::size_t to = std::min(text.size(), start + inserted + reach);
    if (!windows.empty() && from <= windows.back().second + kJoinedWindows) {
      covered += to - std::max(from, windows.back().second);
      windows.back().second = std::max(windows.back().second, to);
    } else {
      windows.emplace_back(from, to);
      covered += to - from;
    }
    if (covered > text.size() / 2) return MarkIn(text);
  }
  for (const auto& [from, to] : windows) MarkIn(text.substr(from, to - from));
}

}  // namespace mutatesto
