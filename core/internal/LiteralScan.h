// SPDX-License-Identifier: GPL-3.0-or-later
// Telling which of many byte strings occur in a text, in one look at the text.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "InternalOnly.h"

namespace mutatesto {

// How the literals are looked for. Hyperscan compiles them into one automaton: dear to
// build (about half a second for ten thousand literals) and fast on any text. Hashed looks
// each literal up by four of its bytes: nearly free to build, fine on ordinary text, slower
// when very many literals share their rarest four bytes. Hashed is there wherever the
// core builds; Hyperscan where the library was found and the processor can run it.
enum class LiteralScanKind { Hashed, Hyperscan };

[[nodiscard]] std::span<const LiteralScanKind> AvailableLiteralScanKinds();

// The literals to look for, compiled once and then used by any number of threads at once,
// each with scratch of its own.
class LiteralScan {
 public:
  // What one scan at a time works in.
  class Scratch {
   public:
    virtual ~Scratch() = default;
  };

  virtual ~LiteralScan() = default;

  // Scratch for one thread's scans; nullptr when the scan needs none.
  [[nodiscard]] virtual std::unique_ptr<Scratch> MakeScratch() const = 0;

  // Sets found[i] for each literal i that occurs somewhere in `text`, at any byte: raw
  // matches, whether one begins inside a character is not asked. Literals already marked
  // may be reported again or not. `scratch` is what MakeScratch gave, used by no other
  // thread meanwhile.
  virtual void MarkOccurring(std::string_view text, Scratch* scratch,
                             std::vector<char>& found) const = 0;
};

// A scan for `literals` (literal i is literals[i]; an empty one never occurs), of `kind`,
// which must be available. The views need not outlive the call.
[[nodiscard]] std::unique_ptr<const LiteralScan> MakeLiteralScan(
    const std::vector<std::string_view>& literals, LiteralScanKind kind);

}  // namespace mutatesto
