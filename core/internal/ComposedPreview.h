// SPDX-License-Identifier: GPL-3.0-or-later
// The preview of a pass over one stretch of text, worked out by composing each row's edits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "CompiledTable.h"
#include "InternalOnly.h"
#include "PassPreview.h"

namespace mutatesto {

// PreviewSubstitutionPass over one text after another, each in one go on this thread: each
// row's replacements are composed into a sorted list of edits of the text, and later rows
// search that edited text a window at a time; the first row searches the text itself. A long
// table's rows are run only where their find text may occur, with the filter a text of
// `scan_size` bytes would have (the whole text's, when the texts are its pieces). Once the
// edits number more than `most_ranges` the ranges are given up and the rows from there on run
// as the pass does, over a text of their own, for the counts alone. The lists of edits, the
// window and the filter keep their room from one text to the next; the lists take room at
// once for as many edits as a text of `longest_text` bytes may need within `most_ranges`.
class PreviewComposer final {
 public:
  // `table` and `stop` outlive the composer.
  PreviewComposer(const CompiledTable& table, std::size_t most_ranges, const PreviewStop& stop,
                  std::size_t scan_size, std::size_t longest_text);
  ~PreviewComposer();
  PreviewComposer(const PreviewComposer&) = delete;
  PreviewComposer& operator=(const PreviewComposer&) = delete;

  // The preview of `text`, read until it returns. With `ranges`, its ranges are added to the
  // end of them, moved on by `offset` (where `text` stands in the whole), and not put in the
  // result. Never fails but for std::bad_alloc.
  [[nodiscard]] PassPreview Run(std::string_view text, std::uint64_t offset = 0,
                                std::vector<ChangedRange>* ranges = nullptr);

 private:
  class Work;
  std::unique_ptr<Work> work_;
};

// A composer's preview of `text` alone.
[[nodiscard]] PassPreview ComposedPreview(std::string_view text, const CompiledTable& table,
                                          std::size_t most_ranges, const PreviewStop& stop,
                                          std::size_t scan_size);

}  // namespace mutatesto
