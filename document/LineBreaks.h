// SPDX-License-Identifier: GPL-3.0-or-later
// Line-break normalisation of a loaded text: every line ends in CR LF.
#pragma once

#include <string>
#include <string_view>

#include "CharacterSet.h"

namespace mutatesto {

// Returns the text with every lone CR and every lone LF turned into CR LF, in one pass from
// left to right: CR LF stays as it is, so LF CR and CR CR LF each count as two breaks. In a
// character set with two-byte characters a lead byte is copied with the byte after it, and
// that byte is never taken for a CR or an LF. When there is nothing to change, the text
// itself comes back (its buffer moved, no copy); otherwise the result is one copy, sized in
// advance. Zero bytes are copied like any other byte.
[[nodiscard]] std::string NormalizeLineBreaks(std::string text, const CharacterSet& charset);

// The same normalisation of a text given a piece at a time: the bytes that come out are those
// NormalizeLineBreaks gives for the whole text, wherever the pieces end. A CR or a lead byte
// that ends a piece is held back until the next piece shows what follows it.
class LineBreakNormalizer final {
 public:
  // `charset` must outlive the object.
  explicit LineBreakNormalizer(const CharacterSet& charset) : charset_(charset) {}

  // Appends to `out` the normalised bytes of `piece` that no later byte can change.
  void Feed(std::string_view piece, std::string& out);
  // The text has ended: appends to `out` what was held back.
  void Finish(std::string& out);

 private:
  const CharacterSet& charset_;
  bool cr_held_ = false;
  bool lead_held_ = false;
  char lead_ = 0;
};

}  // namespace mutatesto
