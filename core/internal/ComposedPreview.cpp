// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComposedPreview.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CompiledRows.h"
#include "EditedText.h"
#include "EditedTextFinder.h"
#include "OccurrenceBatches.h"
#include "OccurrenceSearch.h"
#include "RowFilter.h"
#include "Utf8Sequence.h"

namespace mutatesto {
namespace {

// Pieces of text handed to the row filter at once.
constexpr std::size_t kMarkedAtOnce = std::size_t{1} << 20;
// Bytes around a piece whose image may come out wrong where the piece cuts a character.
constexpr std::size_t kImageMargin = 3;

// Texts up to this size are kept whole as the rows edit them: twice their size in memory.
constexpr std::size_t kKeptWholeMost = std::size_t{1} << 20;

// The most edits the lists reserve room for at once (256 MiB each).
constexpr std::size_t kMostEditsReserved = std::size_t{1} << 23;

// Thrown out of a pass run for the counts alone when the stop check says yes.
struct StopAsked {};

// How the text's bytes reach the row filter: as they are, or as their upper-case image.
class FilterMarks final {
 public:
  FilterMarks(RowFilter& filter, Case match, const CharacterSet& charset)
      : filter_(filter), match_(match), charset_(charset) {}

  // Marks the rows whose needle occurs in `piece`, seen whole or in between its first and
  // last kImageMargin bytes. Under Case::Ignore a piece's image may differ from the whole
  // text's image near its edges and, in a set with lead bytes, anywhere the bytes pair the
  // other way: the piece is looked at paired both ways. A row marked for nothing only costs
  // time.
  void Mark(std::string_view piece) {
    if (match_ == Case::Exact) return filter_.MarkIn(piece);
    image_.assign(piece);
    charset_.WriteUpperCaseImage(image_, image_.data());
    filter_.MarkIn(image_);
    if (charset_.HasLeadBytes() && piece.size() > 1) {
      image_.assign(piece.substr(1));
      charset_.WriteUpperCaseImage(image_, image_.data());
      filter_.MarkIn(image_);
    }
  }

  // Marks the rows that occur anywhere in `text`.
  void MarkWhole(const EditedText& text) {
    if (match_ == Case::Exact && text.Whole()) return filter_.MarkIn(*text.Whole());
    const std::size_t reach = filter_.Longest() + kImageMargin;
    for (std::size_t at = 0; at < text.Size(); at += kMarkedAtOnce) {
      piece_.clear();
      text.AppendBytes(at > kImageMargin ? at - kImageMargin : 0,
                       std::min(text.Size(), at + kMarkedAtOnce + reach), piece_);
      Mark(piece_);
    }
  }

  // Marks the rows that may occur in `text` around the replacements just made: the
  // occurrences of a `needle_size`-byte needle at `positions` of the text before, each
  // replaced by `inserted` bytes.
  void MarkAround(const EditedText& text, const std::vector<std::size_t>& positions,
                  std::size_t needle_size, std::size_t inserted) {
    const std::size_t reach = filter_.Longest() + kImageMargin;
    if (positions.size() > text.Size() / 2 / (inserted + 2 * reach + 1)) return MarkWhole(text);
    piece_.clear();
    std::size_t done = 0;  // the edited text before this has been put in piece_
    for (std::size_t k = 0; k < positions.size(); ++k) {
      // Where the k-th replacement stands now.
      const std::size_t start = positions[k] - k * needle_size + k * inserted;
      const std::size_t from = std::max(done, start > reach ? start - reach : 0);
      const std::size_t to = std::min(text.Size(), start + inserted + reach);
      if (from >= to) continue;
      // Pieces that do not touch are put end to end: where they meet a needle may be seen
      // that is not in the text, which costs only time.
      text.AppendBytes(from, to, piece_);
      done = to;
      if (piece_.size() >= kMarkedAtOnce) {
        Mark(piece_);
        piece_.clear();
      }
    }
    Mark(piece_);
  }

 private:
  RowFilter& filter_;
  Case match_;
  const CharacterSet& charset_;
  std::string image_;
  std::string piece_;
};

// Finds where the row's needle occurs in `text`, one after the other as the pass replaces
// them, into `positions`: in `searched` when given, the text put together as the row
// searches it (itself, or its whole image ignoring case). Returns false when `stop` said
// yes, or when there are more than `most` (then `positions` holds the first ones).
bool FindOccurrences(const EditedText& text, std::optional<std::string_view> searched,
                     std::string_view needle, Case match, const CharacterSet& charset,
                     const PreviewStop& stop, std::size_t most, FinderWindow& window,
                     std::vector<std::size_t>& positions) {
  positions.clear();
  if (searched) {
    OccurrenceFinder finder(*searched, needle, charset);
    std::size_t batch[kOccurrenceBatch];
    std::size_t from = 0;
    for (std::size_t round = 0;; ++round) {
      const std::size_t found = finder.NextBatch(from, batch, kOccurrenceBatch);
      positions.insert(positions.end(), batch, batch + found);
      if (positions.size() > most) return false;
      if (found < kOccurrenceBatch) return true;
      from = batch[found - 1] + needle.size();
      if (round % 256 == 255 && stop && stop()) return false;
    }
  }
  EditedTextFinder finder(text, needle, match, charset, &stop, EditedTextFinder::kDefaultWindow,
                          &window);
  for (std::size_t at = finder.Next(0); at != kNoOccurrence; at = finder.Next(at + needle.size())) {
    positions.push_back(at);
    if (positions.size() > most) return false;
  }
  return !finder.Stopped();
}

}  // namespace

class PreviewComposer::Work final {
 public:
  Work(const CompiledTable& table, std::size_t most_ranges, const PreviewStop& stop,
       std::size_t scan_size, std::size_t longest_text)
      : table_(table),
        rows_(table.rows()),
        // A row may add as many edits as there may be to as many: room for them all, within
        // reason (the room is only reserved, but a reservation past memory would fail).
        text_({}, std::min(2 * std::min(most_ranges, longest_text) + 1, kMostEditsReserved)),
        most_ranges_(most_ranges),
        stop_(stop) {
    kept_whole_ = longest_text <= kKeptWholeMost;
    if (kept_whole_) text_.KeepWhole();
    if (const RowScan* scan = rows_.ScanOf(0, rows_.Size(), scan_size)) {
      filter_.emplace(*scan);
      marks_.emplace(*filter_, rows_.match, rows_.charset);
    }
  }

  PassPreview Run(std::string_view text, std::uint64_t offset, std::vector<ChangedRange>* ranges) {
    offset_ = offset;
    ranges_ = ranges != nullptr ? ranges : &result_.Ranges;
    text_.Reset(text);
    image_is_current_ = false;
    result_ = PassPreview{};
    result_.RowCounts.assign(rows_.Size(), 0);
    if (filter_) {
      filter_->Clear();
      marks_->MarkWhole(text_);
    }
    return RunRows();
  }

 private:
  PassPreview RunRows() {
    for (std::size_t row = 0; row < rows_.Size(); ++row) {
      if (stop_ && stop_()) return Stopped();
      const std::string_view needle = rows_.Needle(row);
      if (needle.empty() || (filter_ && !filter_->MayOccur(row))) continue;
      const std::string_view searched = NeedleAsSearched(needle);
      const bool whole = FindOccurrences(text_, SearchedWhole(), searched, rows_.match,
                                         rows_.charset, stop_, most_ranges_, window_, positions_);
      if (stop_ && stop_()) return Stopped();
      if (!whole) return CountsFrom(row);
      result_.RowCounts[row] = positions_.size();
      if (positions_.empty()) continue;
      const std::string_view replacement = rows_.Replacement(row);
      const bool image_follows = image_is_current_ && ImageFollows(needle.size(), replacement);
      text_.Replace(positions_, needle.size(), replacement);
      if (image_follows) {
        FollowImage(needle.size(), replacement);
      } else {
        image_is_current_ = false;
      }
      if (text_.EditCount() > most_ranges_) return CountsFrom(row + 1);
      if (marks_) marks_->MarkAround(text_, positions_, needle.size(), replacement.size());
    }
    const std::size_t ranges_before = ranges_->size();
    if (ranges_->capacity() < ranges_before + text_.EditCount()) {
      ranges_->reserve(std::max(ranges_before + text_.EditCount(), 2 * ranges_->capacity()));
    }
    text_.ForEachChangedSpan([this](std::uint64_t begin, std::uint64_t end) {
      ranges_->push_back(ChangedRange{offset_ + begin, offset_ + end});
    });
    result_.Changed = ranges_->size() != ranges_before;
    return std::move(result_);
  }

  // The text put together as a row searches it: the text itself matching exactly (the
  // original, or the text kept whole); ignoring case in a set without lead bytes, the image of
  // a text kept whole, made again after each change. nullopt: searched a window at a time.
  std::optional<std::string_view> SearchedWhole() {
    const std::optional<std::string_view> whole = text_.Whole();
    if (!whole || rows_.match == Case::Exact) return whole;
    if (!kept_whole_ || rows_.charset.HasLeadBytes()) return std::nullopt;
    if (!image_is_current_) {
      image_.resize(whole->size());
      rows_.charset.WriteUpperCaseImage(*whole, image_.data());
      image_is_current_ = true;
    }
    return std::string_view(image_);
  }

  // Whether the image of the text kept whole, about to have the row's occurrences at
  // positions_ replaced, stays right where the image of the replacement is put in at each of
  // them: unless a UTF-8 character may run across an edge of a replacement, into one that
  // begins with a continuation byte, or out of one into a continuation byte after it.
  [[nodiscard]] bool ImageFollows(std::size_t needle_size, std::string_view replacement) const {
    if (rows_.charset.kind() != CharacterSet::Kind::Utf8) return true;  // a byte's image is its own
    const std::string_view whole = *text_.Whole();
    const auto continuation = [](char byte) {
      return utf8::IsContinuation(static_cast<unsigned char>(byte));
    };
    if (!replacement.empty() && continuation(replacement.front())) return false;
    return std::none_of(positions_.begin(), positions_.end(), [&](std::size_t at) {
      return at + needle_size < whole.size() && continuation(whole[at + needle_size]);
    });
  }

  // Puts the image of `replacement` in place of each occurrence at positions_ in the image.
  void FollowImage(std::size_t needle_size, std::string_view replacement) {
    replacement_image_.assign(replacement);
    rows_.charset.WriteUpperCaseImage(replacement_image_, replacement_image_.data());
    spare_image_.resize(text_.Size());
    char* write = spare_image_.data();
    const auto put = [&write](const char* bytes, std::size_t count) {
      std::memcpy(write, bytes, count);
      write += count;
    };
    std::size_t read = 0;
    for (const std::size_t at : positions_) {
      put(image_.data() + read, at - read);
      put(replacement_image_.data(), replacement_image_.size());
      read = at + needle_size;
    }
    put(image_.data() + read, image_.size() - read);
    image_.swap(spare_image_);
  }

  std::string_view NeedleAsSearched(std::string_view needle) {
    if (rows_.match == Case::Exact) return needle;
    needle_image_.assign(needle);
    rows_.charset.WriteUpperCaseImage(needle_image_, needle_image_.data());
    return needle_image_;
  }

  PassPreview Stopped() {
    PassPreview stopped;
    stopped.Stopped = true;
    return stopped;
  }

  // Past the most ranges: the rows from `row` on are run by the pass itself over the text
  // as the rows before left it, for their counts.
  PassPreview CountsFrom(std::size_t row) {
    positions_ = {};
    std::string current;
    current.reserve(text_.Size());
    text_.AppendBytes(0, text_.Size(), current);
    const SubstitutionTable& table = table_.Table();
    SubstitutionTable rest(table.begin() + static_cast<std::ptrdiff_t>(row), table.end());
    const PassProgress asked = [this](const PassStep&) {
      if (stop_ && stop_()) throw StopAsked{};
    };
    try {
      PassResult rest_result =
          RunSubstitutionPassInPlace(std::move(current),
                                     CompiledTable(std::move(rest), rows_.direction, rows_.match,
                                                   rows_.charset, rows_.filter_use),
                                     stop_ ? asked : PassProgress());
      std::copy(rest_result.RowCounts.begin(), rest_result.RowCounts.end(),
                result_.RowCounts.begin() + static_cast<std::ptrdiff_t>(row));
      result_.Changed = rest_result.Text != text_.Original();
    } catch (const StopAsked&) {
      return Stopped();
    }
    result_.RangesComplete = false;
    return std::move(result_);
  }

  const CompiledTable& table_;
  const CompiledTable::Rows& rows_;
  EditedText text_;
  std::size_t most_ranges_;
  const PreviewStop& stop_;
  std::optional<RowFilter> filter_;
  std::optional<FilterMarks> marks_;
  std::vector<std::size_t> positions_;
  FinderWindow window_;
  bool kept_whole_ = false;
  std::string image_;  // ignoring case, the image of the text kept whole
  std::string spare_image_;
  std::string replacement_image_;
  bool image_is_current_ = false;
  std::string needle_image_;
  PassPreview result_;
  std::uint64_t offset_ = 0;                     // where the text stands in the whole
  std::vector<ChangedRange>* ranges_ = nullptr;  // where its ranges go
};

PreviewComposer::PreviewComposer(const CompiledTable& table, std::size_t most_ranges,
                                 const PreviewStop& stop, std::size_t scan_size,
                                 std::size_t longest_text)
    : work_(std::make_unique<Work>(table, most_ranges, stop, scan_size, longest_text)) {}

PreviewComposer::~PreviewComposer() = default;

PassPreview PreviewComposer::Run(std::string_view text, std::uint64_t offset,
                                 std::vector<ChangedRange>* ranges) {
  return work_->Run(text, offset, ranges);
}

PassPreview ComposedPreview(std::string_view text, const CompiledTable& table,
                            std::size_t most_ranges, const PreviewStop& stop,
                            std::size_t scan_size) {
  return PreviewComposer(table, most_ranges, stop, scan_size, text.size()).Run(text);
}

}  // namespace mutatesto
