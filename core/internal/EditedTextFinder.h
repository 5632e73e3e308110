// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a pattern in an edited text without putting the text together.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Case.h"
#include "CharacterSet.h"
#include "EditedText.h"
#include "InternalOnly.h"
#include "OccurrenceSearch.h"

namespace mutatesto {

// Finds the occurrences of `needle` (its upper-case image under Case::Ignore) in an
// EditedText exactly as an OccurrenceFinder over the whole text (or over its whole image)
// would, while holding only a window of it at a time. The window is copied out of the
// edited text and, under Case::Ignore, imaged: from a byte where a character starts, so
// that each byte's image is the one the whole image has (in a set with lead bytes the
// pairs are counted from the start of the text). Where a set with lead bytes tells whether
// a candidate begins inside a character by the lead bytes before it back to where the
// search resumed, the window keeps a byte known to begin a character counted from there.
//
// The bytes a finder holds: given to one finder after the other, they keep their room.
struct FinderWindow {
  std::string raw;
  std::string image;
};

// Calls must come with `from` never smaller than in the call before. `stop`, when given,
// is asked each time the window moves on; once it says yes the finder finds nothing more.
class EditedTextFinder final {
 public:
  static constexpr std::size_t kDefaultWindow = 256 * 1024;

  // `buffers`, when given, hold the window (what they held before is dropped) and outlive
  // the finder.
  EditedTextFinder(const EditedText& text, std::string_view needle, Case match,
                   const CharacterSet& charset, const std::function<bool()>* stop = nullptr,
                   std::size_t window = kDefaultWindow, FinderWindow* buffers = nullptr);

  // The first occurrence at or after `from` in the search text that starts at `from`, or
  // kNoOccurrence.
  [[nodiscard]] std::size_t Next(std::size_t from);

  [[nodiscard]] bool Stopped() const { return stopped_; }

 private:
  void Slide(std::size_t keep_from);
  // Moves the character start counted from `from` on to the last one at or before `target`.
  void WalkCharacters(std::size_t target);
  [[nodiscard]] unsigned char SearchedByte(std::size_t at) const {
    const std::string& bytes = match_ == Case::Ignore ? image_ : raw_;
    return static_cast<unsigned char>(bytes[at - begin_]);
  }

  const EditedText& text_;
  std::string_view needle_;
  Case match_;
  const CharacterSet& charset_;
  const std::function<bool()>* stop_;
  std::size_t window_;
  std::size_t size_;
  FinderWindow own_buffers_;
  std::string& raw_;    // the edited text's bytes [begin_, end_)
  std::string& image_;  // under Case::Ignore, their image
  std::optional<OccurrenceFinder> finder_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  // In a set with lead bytes: the `from` of the last call, and a byte at or after it known
  // to begin a character counted from there.
  std::size_t walk_from_ = static_cast<std::size_t>(-1);
  std::size_t walk_at_ = 0;
  bool stopped_ = false;
};

}  // namespace mutatesto
