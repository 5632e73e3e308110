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
// Ignoring case: how far a character reaches beyond one of its bytes.
constexpr std::size_t kCharacterReach = 3;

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

RowFilter::RowFilter(const RowScan& scan, const CharacterSet* images_in)
    : scan_(scan),
      images_in_(images_in),
      scratch_(scan.Scan().MakeScratch()),
      may_occur_(scan.Rows(), 0) {}

std::size_t RowFilter::Reach() const {
  const std::size_t longest = scan_.Longest();
  if (longest == 0) return 0;
  return longest - 1 + (images_in_ != nullptr ? 2 * kCharacterReach : 0);
}

void RowFilter::Clear() { std::fill(may_occur_.begin(), may_occur_.end(), 0); }

void RowFilter::MarkIn(std::string_view text) {
  scan_.Scan().MarkOccurring(text, scratch_.get(), may_occur_);
}

void RowFilter::MarkInWindows() {
  if (images_in_ != nullptr) images_in_->WriteUpperCaseImage(windows_, windows_.data());
  MarkIn(windows_);
}

void RowFilter::MarkInWhole(std::string_view text) {
  if (images_in_ == nullptr) return MarkIn(text);
  // The image a slice at a time, each slice reaching back into the one before far enough
  // that an occurrence lies whole where the image of one of them is right.
  const std::size_t overlap = Reach();
  for (std::size_t from = 0;; from += kWindowsAtOnce) {
    const std::size_t begin = from - std::min(from, overlap);
    const std::size_t end = std::min(text.size(), from + kWindowsAtOnce);
    windows_.assign(text.substr(begin, end - begin));
    MarkInWindows();
    if (end == text.size()) return;
  }
}

void RowFilter::MarkAround(std::string_view text, std::span<const std::size_t> starts,
                           std::size_t inserted) {
  if (starts.empty() || scan_.Longest() == 0) return;
  const std::size_t reach = Reach();
  // When the windows would cover much of the text, it is looked at whole.
  if (starts.size() > text.size() / 2 / (inserted + 2 * reach + 1)) return MarkInWhole(text);
  windows_.clear();
  std::size_t done = 0;  // the text before this is in windows_ already
  for (const std::size_t start : starts) {
    const std::size_t from = std::max(done, start > reach ? start - reach : 0);
    const std::size_t to = std::min(text.size(), start + inserted + reach);
    if (from >= to) continue;
    windows_.append(text.substr(from, to - from));
    done = to;
    if (windows_.size() >= kWindowsAtOnce) {
      MarkInWindows();
      windows_.clear();
    }
  }
  MarkInWindows();
}

}  // namespace mutatesto
