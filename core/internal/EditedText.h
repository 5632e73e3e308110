// SPDX-License-Identifier: GPL-3.0-or-later
// A text as the rows of a pass leave it, held as its original and a sorted list of edits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "InternalOnly.h"

namespace mutatesto {

// One stretch of the original replaced by bytes the rows inserted: original[begin, end)
// gives way to the inserted bytes. `end` is always beyond `begin`: every occurrence takes
// at least one byte, and bytes inserted between two carried bytes that were neighbours
// could only come from an occurrence made of inserted bytes alone.
struct TextEdit {
  std::uint64_t begin;
  std::uint64_t end;
  std::uint64_t inserted_at;  // where its bytes are in the text's store of inserted bytes
  std::uint64_t inserted_size;
};

// The edited text is never put together whole: bytes of it are copied out a stretch at a
// time, and each row's replacements are composed into the list of edits, so that every
// byte is known as a byte of the original carried through or a byte some row inserted.
class EditedText final {
 public:
  // `most_edits`, when given, is about as many edits as the text will be allowed to hold:
  // the lists of edits take room for that many at once, which costs no memory until used,
  // instead of growing into fresh memory again and again.
  explicit EditedText(std::string_view original, std::size_t most_edits = 0);

  [[nodiscard]] std::string_view Original() const { return original_; }
  [[nodiscard]] std::size_t Size() const { return size_; }
  [[nodiscard]] bool Unedited() const { return edits_.empty(); }
  [[nodiscard]] std::size_t EditCount() const { return edits_.size(); }

  // Called while the text is unedited (after a Reset, say): makes the text keep itself put
  // together as well, for good. Each Replace
  // then also copies it once with its replacements, and bytes of it are copied out in one go.
  // For a small text edited by many rows, whose edits are many: copying bytes out stretch by
  // stretch between them costs more.
  void KeepWhole() { keep_whole_ = true; }
  // The edited text put together: the original while unedited, or the text kept whole;
  // nullopt when it is not kept.
  [[nodiscard]] std::optional<std::string_view> Whole() const {
    if (edits_.empty()) return original_;
    if (keep_whole_) return std::string_view(whole_);
    return std::nullopt;
  }

  // Makes this the unedited `original`, keeping the room taken so far.
  void Reset(std::string_view original);

  // Appends the bytes [from, to) of the edited text to `out`; `to` is at most Size().
  void AppendBytes(std::size_t from, std::size_t to, std::string& out) const;

  // Replaces by `replacement` the occurrences of a `needle_size`-byte needle that begin at
  // `positions` (in order, none overlapping the next) of the edited text. An occurrence that
  // takes bytes inserted before joins the edit they belong to.
  void Replace(const std::vector<std::size_t>& positions, std::size_t needle_size,
               std::string_view replacement);

  // Calls `add(begin, end)` for each changed stretch original[begin, end), in order: the
  // edits with touching ones joined, without those whose inserted bytes equal the original
  // bytes they stand for.
  template <typename Add>
  void ForEachChangedSpan(Add add) const;

 private:
  [[nodiscard]] std::string_view InsertedOf(const TextEdit& edit, const std::string& store) const {
    return std::string_view(store).substr(edit.inserted_at, edit.inserted_size);
  }
  void IndexEdits();
  // Lets go of the stored bytes no edit uses any more, once they are many.
  void DropUnusedBytes();

  std::string_view original_;
  std::size_t size_;
  std::vector<TextEdit> edits_;
  std::vector<std::uint64_t> edit_starts_;  // where each edit's inserted bytes begin in the text
  std::string inserted_;                    // the store of inserted bytes, shared by all edits
  std::vector<TextEdit> spare_edits_;
  std::size_t most_edits_;
  std::string composed_;
  bool keep_whole_ = false;
  std::string whole_;  // once edited, the edited text, when kept whole
  std::string spare_whole_;
};

template <typename Add>
void EditedText::ForEachChangedSpan(Add add) const {
  for (std::size_t i = 0; i < edits_.size();) {
    const std::uint64_t begin = edits_[i].begin;
    std::uint64_t end = edits_[i].end;
    // The inserted bytes of the joined edits, compared with the original as they go.
    bool same = true;
    std::uint64_t compared = begin;
    std::size_t j = i;
    for (; j < edits_.size() && (j == i || edits_[j].begin == end); ++j) {
      end = edits_[j].end;
      const std::string_view inserted = InsertedOf(edits_[j], inserted_);
      if (same) {
        same = compared + inserted.size() <= original_.size() &&
               original_.substr(compared, inserted.size()) == inserted;
        compared += inserted.size();
      }
    }
    if (!same || compared != end) add(begin, end);
    i = j;
  }
}

}  // namespace mutatesto
