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
// The windows around changes are put end to end and looked at this many bytes at a time:
// one call into the scan for each of thousands of windows of a few dozen bytes would cost
// more than the scanning. Where two windows meet, a needle may be seen that is not in the
// text: a row runs that finds nothing, which costs only time.
constexpr std::size_t kWindowsAtOnce = std::size_t{64} << 10;

}  // namespace

std::optional<LiteralScanKind> RowScanKindFor(RowFilterUse use, std::size_t rows,
                                              std::size_t text_size) {
  switch (use) {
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

bool NeverFiltered(RowFilterUse use, std::size_t rows) {
  return use == RowFilterUse::Never ||
         (use == RowFilterUse::WhenItPays && rows < kFewestRowsFiltered);
}

RowScan::RowScan(const std::vector<std::string_view>& needles, LiteralScanKind kind)
    : scan_(MakeLiteralScan(needles, kind)), rows_(needles.size()) {
  for (const std::string_view needle : needles) longest_ = std::max(longest_, needle.size());
}

RowFilter::RowFilter(const RowScan& scan)
    : scan_(scan), scratch_(scan.Scan().MakeScratch()), may_occur_(scan.Rows(), 0) {}

void RowFilter::Clear() { std::fill(may_occur_.begin(), may_occur_.end(), 0); }

void RowFilter::MarkIn(std::string_view text) {
  scan_.Scan().MarkOccurring(text, scratch_.get(), may_occur_);
}

void RowFilter::MarkAround(std::string_view text, std::span<const std::size_t> starts,
                           std::size_t inserted) {
  const std::size_t longest = scan_.Longest();
  if (starts.empty() || longest == 0) return;
  const std::size_t reach = longest - 1;
  // When the windows would cover much of the text, it is looked at whole.
  if (starts.size() > text.size() / 2 / (inserted + 2 * reach + 1)) return MarkIn(text);
  windows_.clear();
  std::size_t done = 0;  // the text before this is in windows_ already
  for (const std::size_t start : starts) {
    const std::size_t from = std::max(done, start > reach ? start - reach : 0);
    const std::size_t to = std::min(text.size(), start + inserted + reach);
    if (from >= to) continue;
    windows_.append(text.substr(from, to - from));
    done = to;
    if (windows_.size() >= kWindowsAtOnce) {
      MarkIn(windows_);
      windows_.clear();
    }
  }
  MarkIn(windows_);
}

}  // namespace mutatesto
