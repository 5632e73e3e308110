// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditedText.h"

#include <algorithm>
#include <cstring>

namespace mutatesto {

EditedText::EditedText(std::string_view original, std::size_t most_edits)
    : original_(original), size_(original.size()), most_edits_(most_edits) {}

void EditedText::IndexEdits() {
  edit_starts_.clear();
  std::int64_t shift = 0;  // how much further on the edited text stands than the original
  for (const TextEdit& edit : edits_) {
    edit_starts_.push_back(
        static_cast<std::uint64_t>(static_cast<std::int64_t>(edit.begin) + shift));
    shift += static_cast<std::int64_t>(edit.inserted_size) -
             static_cast<std::int64_t>(edit.end - edit.begin);
  }
  size_ = static_cast<std::size_t>(static_cast<std::int64_t>(original_.size()) + shift);
}

void EditedText::Reset(std::string_view original) {
  original_ = original;
  size_ = original.size();
  edits_.clear();
  edit_starts_.clear();
  inserted_.clear();
  spare_edits_.clear();
  composed_.clear();
  whole_.clear();
}

void EditedText::AppendBytes(std::size_t from, std::size_t to, std::string& out) const {
  if (from >= to) return;
  if (const std::optional<std::string_view> whole = Whole()) {
    out.append(whole->substr(from, to - from));
    return;
  }
  // Written in place: the stretches between edits are short where edits are many.
  const std::size_t out_at = out.size();
  out.resize(out_at + (to - from));
  char* write = out.data() + out_at;
  const auto put = [&write](const char* bytes, std::size_t count) {
    std::memcpy(write, bytes, count);
    write += count;
  };
  // The first edit whose inserted bytes end after `from`, and the original byte there.
  auto next = std::upper_bound(edit_starts_.begin(), edit_starts_.end(), from);
  std::size_t k = static_cast<std::size_t>(next - edit_starts_.begin());
  if (k > 0 && from < edit_starts_[k - 1] + edits_[k - 1].inserted_size) --k;
  while (from < to) {
    if (k < edits_.size() && from >= edit_starts_[k]) {
      const TextEdit& edit = edits_[k];
      const std::size_t at = from - edit_starts_[k];
      const std::size_t take = std::min<std::size_t>(to - from, edit.inserted_size - at);
      put(inserted_.data() + edit.inserted_at + at, take);
      from += take;
      ++k;
      continue;
    }
    // In the original between edit k - 1 and edit k.
    const std::size_t stretch_start =
        k == 0 ? 0 : edit_starts_[k - 1] + edits_[k - 1].inserted_size;
    const std::size_t original_at = (k == 0 ? 0 : edits_[k - 1].end) + (from - stretch_start);
    const std::size_t stretch_end = k < edits_.size() ? edit_starts_[k] : size_;
    const std::size_t take = std::min(to, stretch_end) - from;
    put(original_.data() + original_at, take);
    from += take;
  }
}

void EditedText::Replace(const std::vector<std::size_t>& positions, std::size_t needle_size,
                         std::string_view replacement) {
  if (positions.empty()) return;
  if (keep_whole_) {
    const std::string_view before = *Whole();
    spare_whole_.resize(before.size() - positions.size() * needle_size +
                        positions.size() * replacement.size());
    char* write = spare_whole_.data();
    const auto put = [&write](const char* bytes, std::size_t count) {
      std::memcpy(write, bytes, count);
      write += count;
    };
    std::size_t read = 0;
    for (const std::size_t start : positions) {
      put(before.data() + read, start - read);
      put(replacement.data(), replacement.size());
      read = start + needle_size;
    }
    put(before.data() + read, before.size() - read);
    whole_.swap(spare_whole_);
  }
  // The list is built anew in the storage of the list before last; an edit kept as it was
  // keeps its inserted bytes where they are, and a new edit's bytes are put together in
  // `composed_` and then added to the end of the store.
  std::vector<TextEdit> edits = std::move(spare_edits_);
  edits.clear();
  const std::size_t most = edits_.size() + positions.size();
  // Doubled at least, so that the two lists, used in turns as the edits grow row after
  // row, seldom take fresh memory: its first touch costs more than the copying.
  if (edits.capacity() < most) {
    edits.reserve(std::max({most, 2 * edits_.capacity(), most_edits_}));
    edit_starts_.reserve(edits.capacity());
  }
  const auto edit_end = [&](std::size_t i) { return edit_starts_[i] + edits_[i].inserted_size; };
  std::size_t k = 0;  // the next old edit not yet kept or taken in
  // Where an original byte between edit k - 1 and edit k stands, from where it stands now.
  const auto original_of = [&](std::size_t at) -> std::uint64_t {
    return k == 0 ? at : edits_[k - 1].end + (at - edit_end(k - 1));
  };
  // The new edit being built, and, when the last occurrence ended inside an old edit's
  // inserted bytes, that edit (`source`) and how far into the text its bytes are taken: a
  // later occurrence may begin in the rest of them.
  TextEdit open{};
  bool is_open = false;
  std::size_t source = 0;
  std::size_t taken_to = 0;
  bool has_source = false;
  const auto source_bytes = [&](std::size_t from, std::size_t to) {
    return InsertedOf(edits_[source], inserted_).substr(from - edit_starts_[source], to - from);
  };
  // An occurrence apart from every old edit becomes an edit of its own whose bytes are the
  // replacement: one copy of it, put in the store now, serves them all.
  const std::uint64_t shared_at = inserted_.size();
  inserted_.append(replacement);
  const auto close = [&] {
    if (!is_open) return;
    if (has_source) composed_.append(source_bytes(taken_to, edit_end(source)));
    open.inserted_at = inserted_.size();
    open.inserted_size = composed_.size();
    inserted_.append(composed_);
    edits.push_back(open);
    is_open = false;
  };
  for (const std::size_t start : positions) {
    const std::size_t stop = start + needle_size;
    if (is_open && has_source && start < edit_end(source)) {
      composed_.append(source_bytes(taken_to, start));
    } else {
      close();
      // The old edits before the occurrence are kept as they are, in one copy.
      std::size_t kept_to = k;
      while (kept_to < edits_.size() && edit_end(kept_to) <= start) ++kept_to;
      edits.insert(edits.end(), edits_.begin() + static_cast<std::ptrdiff_t>(k),
                   edits_.begin() + static_cast<std::ptrdiff_t>(kept_to));
      k = kept_to;
      has_source = false;
      if (k == edits_.size() || edit_starts_[k] >= stop) {
        edits.push_back(
            TextEdit{original_of(start), original_of(stop), shared_at, replacement.size()});
        continue;
      }
      composed_.clear();
      open = TextEdit{0, 0, 0, 0};
      is_open = true;
      if (k < edits_.size() && edit_starts_[k] <= start) {
        open.begin = edits_[k].begin;
        composed_.append(InsertedOf(edits_[k], inserted_).substr(0, start - edit_starts_[k]));
      } else {
        open.begin = original_of(start);
      }
    }
    composed_.append(replacement);
    if (has_source && stop < edit_end(source)) {
      taken_to = stop;  // still inside the same old edit
      continue;
    }
    has_source = false;
    while (k < edits_.size() && edit_starts_[k] < stop) {
      if (edit_end(k) > stop) {
        source = k;
        taken_to = stop;
        has_source = true;
        open.end = edits_[k].end;
        ++k;
        break;
      }
      ++k;
    }
    if (!has_source) open.end = original_of(stop);
  }
  close();
  edits.insert(edits.end(), edits_.begin() + static_cast<std::ptrdiff_t>(k), edits_.end());
  spare_edits_ = std::move(edits_);
  edits_ = std::move(edits);
  IndexEdits();
  DropUnusedBytes();
}

void EditedText::DropUnusedBytes() {
  std::size_t used = 0;
  for (const TextEdit& edit : edits_) used += edit.inserted_size;
  // The bytes of edits taken into new ones stay behind in the store until they are as many
  // as those in use.
  if (inserted_.size() <= 2 * used + (std::size_t{1} << 20)) return;
  composed_.clear();
  composed_.reserve(used);
  for (TextEdit& edit : edits_) {
    const std::string_view bytes = InsertedOf(edit, inserted_);
    edit.inserted_at = composed_.size();
    composed_.append(bytes);
  }
  inserted_.swap(composed_);
  composed_.clear();
  composed_.shrink_to_fit();
}

}  // namespace mutatesto
