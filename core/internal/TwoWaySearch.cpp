// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwoWaySearch.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "OccurrenceBatches.h"

namespace mutatesto {
namespace {

struct Suffix {
  std::size_t start;
  std::size_t period;
};

enum class ByteOrder { Ascending, Descending };

// Where the lexicographically greatest suffix of the needle starts, under `order`, and the
// period of that suffix.
Suffix GreatestSuffix(const unsigned char* needle, std::size_t size, ByteOrder order) {
  const bool reversed = order == ByteOrder::Descending;
  std::size_t start = 0;       // the greatest suffix found so far
  std::size_t challenger = 1;  // a later suffix compared with it
  std::size_t offset = 0;      // how many bytes of the two are known equal
  std::size_t period = 1;
  while (challenger + offset < size) {
    const unsigned char a = needle[challenger + offset];
    const unsigned char b = needle[start + offset];
    if (a == b) {
      if (offset + 1 == period) {
        challenger += period;
        offset = 0;
      } else {
        ++offset;
      }
    } else if ((a < b) != reversed) {
      // The challenger is smaller: no suffix starting up to its mismatch is the greatest.
      challenger += offset + 1;
      offset = 0;
      period = challenger - start;
    } else {
      start = challenger;
      challenger = start + 1;
      offset = 0;
      period = 1;
    }
  }
  return {start, period};
}

}  // namespace

TwoWaySearch::TwoWaySearch(const unsigned char* needle, std::size_t needle_size)
    : needle_(needle), size_(needle_size), last_found_(kNoOccurrence) {
  // Of the two greatest suffixes the later one starts a critical factorisation.
  const Suffix forward = GreatestSuffix(needle, needle_size, ByteOrder::Ascending);
  const Suffix backward = GreatestSuffix(needle, needle_size, ByteOrder::Descending);
  const Suffix critical = forward.start > backward.start ? forward : backward;
  split_ = critical.start;
  // The needle has the right part's period as a whole when the left part repeats it.
  periodic_ = std::memcmp(needle, needle + critical.period, split_) == 0;
  period_ = periodic_ ? critical.period : std::max(split_, needle_size - split_) + 1;
  skip_.fill(needle_size);
  for (std::size_t i = 0; i < needle_size; ++i) skip_[needle[i]] = needle_size - 1 - i;
}

std::size_t TwoWaySearch::Find(const unsigned char* hay, std::size_t hay_size, std::size_t from) {
  if (size_ > hay_size) return kNoOccurrence;
  const std::size_t last_start = hay_size - size_;
  std::size_t at = from;
  // How many bytes at the needle's start are known to match at `at`.
  std::size_t memory = 0;
  if (last_found_ != kNoOccurrence && from == last_found_ + 1) {
    at = last_found_ + period_;
    if (periodic_) memory = size_ - period_;
  }
  while (at <= last_start) {
    if (memory == 0) {
      // Skipping never loses what `memory` knows: it is only taken without any.
      const std::size_t skip = skip_[hay[at + size_ - 1]];
      if (skip != 0) {
        at += skip;
        continue;
      }
    }
    std::size_t i = std::max(split_, memory);
    while (i < size_ && needle_[i] == hay[at + i]) ++i;
    if (i < size_) {
      // No occurrence starts before the mismatch can line up with the right part's start.
      at += i - split_ + 1;
      memory = 0;
      continue;
    }
    std::size_t left = split_;
    while (left > memory && needle_[left - 1] == hay[at + left - 1]) --left;
    if (left <= memory) {
      last_found_ = at;
      return at;
    }
    at += period_;
    if (periodic_) memory = size_ - period_;
  }
  return kNoOccurrence;
}

}  // namespace mutatesto
