// SPDX-License-Identifier: GPL-3.0-or-later
// Finding where a pattern occurs in a search text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "CharacterSet.h"
#include "InternalOnly.h"
#include "OccurrenceBatches.h"
#include "TwoWaySearch.h"
#include "VectorScan.h"

namespace mutatesto {

// Finds the occurrences of `needle` in `haystack` one after the other. A candidate that
// begins inside a character is passed over: in UTF-8 a continuation byte of a well-formed
// sequence that starts in the search text, in a double-byte set a byte preceded by an odd
// number of lead bytes in the search text. An empty needle occurs nowhere. Reads only the
// haystack bytes at and after the `from` of each call, so the bytes before it may change.
//
// Candidates are filtered on the needle's first and last byte with the instruction set
// the finder is made with, and the bytes between compared. That is fastest on
// ordinary text, but a long needle in a text made to match most of it would be compared
// again and again: once the candidates that failed late have cost more than a budget
// that grows with the text passed, the finder goes on with a Two-Way search, whose time is
// linear in the text and the needle whatever they hold.
class OccurrenceFinder final {
 public:
  OccurrenceFinder(std::string_view haystack, std::string_view needle, const CharacterSet& charset,
                   InstructionSet set = InstructionSet::Best);

  // The first occurrence at or after `from` in the search text that starts at `from`, or
  // kNoOccurrence.
  [[nodiscard]] std::size_t Next(std::size_t from) { return Next(from, from); }
  // The same, for a caller that already knows there is none before `scan_start` (which is
  // at least `from`).
  [[nodiscard]] std::size_t Next(std::size_t from, std::size_t scan_start);

  // Up to `capacity` occurrences one after the other, the first found from `from` and each
  // next one behind the one before, written to `found`; returns how many.
  std::size_t NextBatch(std::size_t from, std::size_t* found, std::size_t capacity);

  // How many occurrences follow one another from the start, each search going on behind
  // the occurrence before it.
  [[nodiscard]] std::size_t CountAll();

 private:
  [[nodiscard]] std::size_t NextExact(std::size_t from);
  [[nodiscard]] std::size_t CountByte() const;
  [[nodiscard]] CandidateBlock NextBlock(std::size_t from, std::size_t last_start) const;
  // The first candidate of the block (as in CandidateBlock) whose middle matches, with the
  // block from there on kept in kept_; or kNoOccurrence.
  [[nodiscard]] std::size_t FirstMatchIn(std::size_t start, std::uint32_t mask, std::size_t width);
  [[nodiscard]] bool MiddleMatches(std::size_t start);
  [[nodiscard]] bool LongMiddleMatches(std::size_t start);
  // Counts a candidate that cost a whole comparison for nothing, and gives up filtering
  // once such candidates have cost more than the budget up to `start`.
  void ChargeFailedCandidate(std::size_t start);
  [[nodiscard]] std::size_t NextFiltered(std::size_t from, std::size_t last_start);
  [[nodiscard]] bool BeginsInsideCharacter(std::size_t candidate);
  [[nodiscard]] bool AfterOddLeadBytes(std::size_t candidate);
  [[nodiscard]] bool InsideUtf8Sequence(std::size_t candidate) const;

  enum class StartCheck { None, Utf8, LeadBytes };

  const unsigned char* hay_;
  std::size_t hay_size_;
  const unsigned char* needle_;
  std::size_t needle_size_;
  const CharacterSet& charset_;
  CandidateFilter filter_;
  StartCheck check_ = StartCheck::None;
  std::size_t from_ = 0;
  // A position at or after from_ known to begin a character of the search text.
  std::size_t known_start_ = 0;
  // The block of candidates where the last exact match was found, with the bits before it
  // cleared.
  CandidateBlock kept_;
  // Bytes compared for candidates that failed late or began inside a character.
  std::size_t wasted_ = 0;
  // Once filtering is given up: the search that takes over, and where it starts.
  std::unique_ptr<TwoWaySearch> two_way_;
  std::size_t two_way_from_ = 0;
};

}  // namespace mutatesto
