// SPDX-License-Identifier: GPL-3.0-or-later
#include "SubstitutionPass.h"

#include <utility>

#include "CompiledTable.h"
#include "PiecewisePass.h"
#include "PiecewiseRun.h"
#include "RowLoop.h"

namespace mutatesto {

PassResult RunSubstitutionPass(std::string_view text, const CompiledTable& table,
                               const PassProgress& progress) {
  // All rows over one piece of the text after the other where each row's matches can be
  // told from a few bytes around them; otherwise each row over the whole text in turn.
  PassResult result = CanRunInPieces(table) ? RunPiecewise(text, table, progress)
                                            : RunRowsOverText(text, table, progress);
  // Byte for byte, whatever the case: rows may have undone each other.
  if (result.Outcome == PassOutcome::Replaced) {
    result.Outcome = result.Text == text ? PassOutcome::NotFound : PassOutcome::Changed;
  }
  return result;
}

PassResult RunSubstitutionPass(std::string_view text, const SubstitutionTable& table, Case match,
                               PassDirection direction, const CharacterSet& charset,
                               const PassProgress& progress) {
  return RunSubstitutionPass(text, CompiledTable(table, direction, match, charset), progress);
}

PassResult RunSubstitutionPassInPlace(std::string text, const CompiledTable& table,
                                      const PassProgress& progress) {
  return RunRowsInPlace(std::move(text), table, progress);
}

PassResult RunSubstitutionPassInPlace(std::string text, const SubstitutionTable& table, Case match,
                                      PassDirection direction, const CharacterSet& charset,
                                      const PassProgress& progress) {
  return RunSubstitutionPassInPlace(std::move(text),
                                    CompiledTable(table, direction, match, charset), progress);
}

}  // namespace mutatesto
