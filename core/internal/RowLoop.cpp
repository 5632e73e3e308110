// SPDX-License-Identifier: GPL-3.0-or-later
#include "RowLoop.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CompiledRows.h"
#include "LargeBuffer.h"
#include "PatternReplacer.h"
#include "ReplaceInPlace.h"
#include "RowFilter.h"

namespace mutatesto {
namespace {

// The text of a pass as the rows change it: one buffer of our own that every row edits in
// place. Given a view, it is that text itself until a row finds something, and a copy of it
// from then on.
class PassText final {
 public:
  PassText(std::string_view original, const CharacterSet& charset, InstructionSet set)
      : current_(original), charset_(charset), set_(set), replacer_(charset) {}
  PassText(std::string&& given, const CharacterSet& charset, InstructionSet set)
      : text_(std::move(given)),
        current_(text_),
        charset_(charset),
        set_(set),
        replacer_(charset),
        owns_text_(true) {}

  [[nodiscard]] std::string_view Current() const { return current_; }
  [[nodiscard]] bool EverChanged() const { return ever_changed_; }

  // Makes each ReplaceAll from now on note down where its replacements went, when there
  // are not too many of them (see Changes).
  void NoteChanges() { replacer_.NotePositionsAlways(); }

  // Where the last ReplaceAll put its replacements in the text, in order, when it noted
  // them down; nullptr when it replaced too many to note.
  [[nodiscard]] const std::vector<std::size_t>* Changes() const {
    return changes_known_ ? &changes_ : nullptr;
  }

  // The text as the search under Case::Ignore sees it: its upper-case image, made now if the
  // last change left it out of date.
  [[nodiscard]] std::string_view Image() {
    if (!image_is_current_) {
      if (charset_.HasLeadBytes()) {
        search_ = UpperCaseSearch(current_, charset_, set_, image_);
      } else {
        MakeImage();
      }
      image_is_current_ = true;
    }
    return image_;
  }

  // Replaces every occurrence of `pattern` (compared through the upper-case images under
  // Case::Ignore) by `replacement`, exactly as ReplaceAllText with ReplaceAll does.
  // Returns how many were replaced.
  std::size_t ReplaceAll(std::string_view pattern, std::string_view replacement, Case match) {
    if (pattern.empty() || pattern.size() > current_.size()) return 0;
    if (match == Case::Ignore && !charset_.HasLeadBytes()) {
      return ReplaceAllInImage(pattern, replacement);
    }
    std::string_view needle = pattern;
    SearchIn search{Case::Exact, nullptr, set_};
    if (match == Case::Ignore) {
      needle = ImageOf(pattern, pattern_image_);
      // A double-byte image is made again after every change: it pairs bytes from the start.
      if (!image_is_current_) search_ = UpperCaseSearch(current_, charset_, set_, image_);
      image_is_current_ = true;
      search = search_;
    }
    // Without an occurrence the text stays as it is, uncopied.
    const std::size_t replaced = replacer_.Replace(
        current_, needle, replacement, Occurrences::All, search,
        [this](std::size_t growth) -> std::string& { return TextToChange(growth); });
    if (replaced != 0) AfterChange(pattern.size(), replacement.size());
    return replaced;
  }

  // The text as it stands, taken out of this object once the rows are done.
  [[nodiscard]] std::string Take() {
    if (!owns_text_) return CopyOf(current_);
    return std::move(text_);
  }

 private:
  // Under IgnoreCase in a set without lead bytes: one image of the whole text, searched by
  // every row and edited along with the text, made again only when an edit could have
  // changed how the bytes around it form characters.
  std::size_t ReplaceAllInImage(std::string_view pattern, std::string_view replacement) {
    if (!image_is_current_) {
      MakeImage();
      image_is_current_ = true;
    }
    const std::string_view needle = ImageOf(pattern, pattern_image_);
    ImageInStep in_step{&image_, ImageOf(replacement, replacement_image_), true, set_};
    const std::size_t replaced = replacer_.Replace(
        current_, needle, replacement, in_step,
        [this](std::size_t growth) -> std::string& { return TextToChange(growth); });
    if (replaced == 0) return 0;
    AfterChange(pattern.size(), replacement.size());
    image_is_current_ = in_step.still_exact;
    return replaced;
  }

  void MakeImage() {
    const std::size_t size = current_.size();
    if (image_.capacity() < size) ReserveLarge(image_, size + size / 4, size);
    image_.resize(size);
    charset_.WriteUpperCaseImage(current_, image_.data());
  }

  // What the rows edit: the pass's own copy of the text, taken before the first change.
  std::string& TextToChange(std::size_t growth) {
    ever_changed_ = true;
    if (!owns_text_) TakeOwnCopy(growth);
    return text_;
  }

  void AfterChange(std::size_t pattern_size, std::size_t replacement_size) {
    current_ = text_;
    image_is_current_ = false;
    NoteWhereChanged(pattern_size, replacement_size);
  }

  // From where the occurrences were in the text before, where their replacements are now.
  void NoteWhereChanged(std::size_t pattern_size, std::size_t replacement_size) {
    const std::vector<std::size_t>* positions = replacer_.Positions();
    changes_known_ = positions != nullptr;
    if (!changes_known_) return;
    changes_.clear();
    std::size_t shift_in = 0;
    std::size_t shift_out = 0;
    for (const std::size_t at : *positions) {
      changes_.push_back(at - shift_in + shift_out);
      shift_in += pattern_size;
      shift_out += replacement_size;
    }
  }

  std::string_view ImageOf(std::string_view bytes, std::string& image) const {
    image.assign(bytes);
    charset_.WriteUpperCaseImage(image, image.data());
    return image;
  }

  void TakeOwnCopy(std::size_t first_growth) {
    // Room for later rows to grow the text without moving it; storage never written costs
    // no memory.
    const std::size_t size = current_.size();
    ReserveLarge(text_, size + std::max(first_growth, size / 4), size + first_growth);
    text_.assign(current_);
    current_ = text_;
    owns_text_ = true;
  }

  std::string text_;
  std::string_view current_;
  const CharacterSet& charset_;
  InstructionSet set_;
  PatternReplacer replacer_;
  std::string image_;
  SearchIn search_;
  std::string pattern_image_;
  std::string replacement_image_;
  std::vector<std::size_t> changes_;
  bool changes_known_ = false;
  bool owns_text_ = false;
  bool ever_changed_ = false;
  bool image_is_current_ = false;
};

// After a row replaced something, marks the later rows that may occur now.
void MarkAfterChange(RowFilter& filter, PassText& pass_text, Case match,
                     const CharacterSet& charset, std::size_t inserted) {
  if (match == Case::Exact) {
    // Raw bytes change only around the changes, whatever the set.
    const std::vector<std::size_t>* changes = pass_text.Changes();
    if (changes == nullptr) return filter.MarkIn(pass_text.Current());
    return filter.MarkAround(pass_text.Current(), *changes, inserted);
  }
  // A double-byte image pairs bytes from the start: after a change it may differ anywhere
  // behind it.
  const std::vector<std::size_t>* changes = pass_text.Changes();
  if (changes == nullptr || charset.HasLeadBytes()) return filter.MarkIn(pass_text.Image());
  filter.MarkAround(pass_text.Image(), *changes, inserted);
}

// Runs the rows of `table` over `pass_text` and returns the count of each.
std::vector<std::size_t> RunRows(PassText& pass_text, const CompiledTable::Rows& rows,
                                 const PassProgress& progress) {
  const Case match = rows.match;
  const RowScan* scan = rows.ScanOf(0, rows.Size(), pass_text.Current().size());
  std::optional<RowFilter> filter;
  if (scan != nullptr) {
    filter.emplace(*scan);
    filter->MarkIn(match == Case::Ignore ? pass_text.Image() : pass_text.Current());
    pass_text.NoteChanges();
  }
  std::vector<std::size_t> row_counts;
  row_counts.reserve(rows.Size());
  for (std::size_t i = 0; i < rows.Size(); ++i) {
    if (progress) progress(PassStep{PassStep::Measure::Rows, i + 1, rows.Size()});
    if (filter && !filter->MayOccur(i)) {
      row_counts.push_back(0);
      continue;
    }
    const std::string_view replacement = rows.Replacement(i);
    const std::size_t count = pass_text.ReplaceAll(rows.Needle(i), replacement, match);
    row_counts.push_back(count);
    if (filter && count != 0) {
      MarkAfterChange(*filter, pass_text, match, rows.charset, replacement.size());
    }
  }
  return row_counts;
}

}  // namespace

PassResult RunRowsOverText(std::string_view text, const CompiledTable& table,
                           const PassProgress& progress) {
  const CompiledTable::Rows& rows = table.rows();
  PassText pass_text(text, rows.charset, rows.search_set);
  std::vector<std::size_t> row_counts = RunRows(pass_text, rows, progress);
  return PassResult{pass_text.Take(),
                    pass_text.EverChanged() ? PassOutcome::Replaced : PassOutcome::NotFound,
                    std::move(row_counts)};
}

PassResult RunRowsInPlace(std::string text, const CompiledTable& table,
                          const PassProgress& progress) {
  const CompiledTable::Rows& rows = table.rows();
  PassText pass_text(std::move(text), rows.charset, rows.search_set);
  std::vector<std::size_t> row_counts = RunRows(pass_text, rows, progress);
  return PassResult{pass_text.Take(),
                    pass_text.EverChanged() ? PassOutcome::Replaced : PassOutcome::NotFound,
                    std::move(row_counts)};
}

}  // namespace mutatesto
