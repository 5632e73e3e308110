// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a needle in time linear in the text, whatever the needle: the Two-Way search of
// Crochemore and Perrin, with a skip on the byte under the needle's last one.
#pragma once

#include <array>
#include <cstddef>

#include "InternalOnly.h"

namespace mutatesto {

class TwoWaySearch final {
 public:
  // Studies the needle (`needle_size` at least 1 byte, kept by the caller) in time linear in
  // its length.
  TwoWaySearch(const unsigned char* needle, std::size_t needle_size);

  // The first occurrence of the needle at or after `from` in hay[0, hay_size), or
  // kNoOccurrence. Looks at each byte of the text a bounded number of times: a call that
  // resumes right behind the occurrence the call before returned (`from` one past it, in
  // the same text) goes on from what that match showed instead of starting afresh.
  [[nodiscard]] std::size_t Find(const unsigned char* hay, std::size_t hay_size, std::size_t from);

 private:
  const unsigned char* needle_;
  std::size_t size_;
  // The critical factorisation: the needle is left part [0, split_) and right part
  // [split_, size_). The right part is compared first, left to right, then the left part.
  std::size_t split_ = 0;
  // With a periodic needle its period, else a shift that is safe after a full match.
  std::size_t period_ = 1;
  bool periodic_ = false;
  // How far the needle may move when the given byte stands under its last byte and differs
  // from it: the distance from that byte's last place in the needle to the needle's end.
  std::array<std::size_t, 256> skip_{};
  std::size_t last_found_;
};

}  // namespace mutatesto
