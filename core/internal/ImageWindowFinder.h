// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a pattern in the upper-case image of a text without making the whole image.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "CharacterSet.h"
#include "InternalOnly.h"
#include "OccurrenceSearch.h"

namespace mutatesto {

// Finds the occurrences of `needle_image` in the upper-case image of `text`, exactly as an
// OccurrenceFinder over the whole image would, while holding only a window of the image at
// a time. For character sets without lead bytes (UTF-8 and single-byte), whose image of a
// character and whose character-start rule depend only on nearby bytes.
//
// Like OccurrenceFinder it reads only text bytes at and after the `from` of each call;
// unlike it, calls must come with `from` never smaller than in the call before.
class ImageWindowFinder final {
 public:
  static constexpr std::size_t kDefaultWindow = 64 * 1024;

  ImageWindowFinder(std::string_view text, std::string_view needle_image,
                    const CharacterSet& charset, InstructionSet set,
                    std::size_t window = kDefaultWindow);

  [[nodiscard]] std::size_t Next(std::size_t from);
  std::size_t NextBatch(std::size_t from, std::size_t* found, std::size_t capacity);
  [[nodiscard]] std::size_t CountAll();

 private:
  // Drops the image before `keep_from` and appends the image of the next stretch of text.
  void Slide(std::size_t keep_from);

  std::string_view text_;
  std::string_view needle_;
  const CharacterSet& charset_;
  InstructionSet set_;
  std::size_t window_;
  std::string image_;                       // the image of text_[begin_, end_)
  std::optional<OccurrenceFinder> finder_;  // over image_, made again when it slides
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace mutatesto
