// SPDX-License-Identifier: GPL-3.0-or-later
// A table of find/replace pairs made ready once for any number of passes.
#pragma once

#include <memory>

#include "Case.h"
#include "CharacterSet.h"
#include "InstructionSet.h"
#include "SubstitutionPass.h"

namespace mutatesto {

// Whether the passes of a long table first look which rows can find anything at all: when
// it pays (the default), or, for tests and benchmarks, never or always with a given scan.
enum class RowFilterUse { WhenItPays, Never, AlwaysHashed, AlwaysHyperscan };

// A table with the direction, the comparison of letters and the character set of its passes,
// and what the passes build from them once: what each row looks for and, for a long table,
// the scans that tell which rows can find anything. A scan is built at the first pass that
// needs it (one over a large text, one over a small one, one for each half of the rows when
// a pass shares them out between two threads) and kept for every later pass.
//
// `search_set` is the instruction set the search filters its candidates with.
//
// Cheap to copy: copies share what was built. Passes on any number of threads may use one
// table, or copies of it, at once; each pass keeps its own scratch.
class CompiledTable final {
 public:
  CompiledTable(SubstitutionTable table, PassDirection direction, Case match,
                const CharacterSet& charset, RowFilterUse filter_use = RowFilterUse::WhenItPays,
                InstructionSet search_set = InstructionSet::Best);

  [[nodiscard]] const SubstitutionTable& Table() const;
  [[nodiscard]] PassDirection Direction() const;
  [[nodiscard]] Case Match() const;
  [[nodiscard]] const CharacterSet& Charset() const;

  // Whether this table was compiled from these: a caller that keeps it between passes
  // compiles again when one of them changed.
  [[nodiscard]] bool IsFor(const SubstitutionTable& table, PassDirection direction, Case match,
                           const CharacterSet& charset) const;

  struct Rows;  // defined inside the core
  [[nodiscard]] const Rows& rows() const { return *rows_; }

 private:
  std::shared_ptr<const Rows> rows_;
};

}  // namespace mutatesto
