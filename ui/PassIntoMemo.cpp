// SPDX-License-Identifier: GPL-3.0-or-later
#include "PassIntoMemo.h"

#include <string>
#include <string_view>
#include <utility>

#include "Exceptions.h"
#include "LongWork.h"
#include "MemoDraft.h"
#include "PiecewiseRun.h"
#include "TMemo.h"

namespace mutatesto {
namespace {

// Moves each piece of the result into the memo's draft.
class ResultIntoDraft final : public PassSink {
 public:
  explicit ResultIntoDraft(MemoDraft& draft) : draft_(draft) {}

  std::string& Result() override { return piece_; }

  void Grown(const PassSoFar& /*so_far*/) override {
    if (!draft_.Append(piece_)) throw EInvalidOperation(kTextExceedsMemoCapacity);
    piece_.clear();
  }

 private:
  MemoDraft& draft_;
  std::string piece_;
};

}  // namespace

MemoPass PassIntoMemo(TMemo& memo, LongWork& work, const CompiledTable& table,
                      const PassProgress& progress) {
  // The memo cannot change while the work holds the input.
  const std::string_view text = memo.Text();
  if (!CanRunInPieces(table)) {
    PassResult result;
    work.Run([&] { result = RunSubstitutionPass(text, table, progress); });
    const bool changed = result.Outcome == PassOutcome::Changed;
    if (changed) memo.SetText(result.Text);
    return {changed, std::move(result.RowCounts)};
  }
  // Room for rows that lengthen the text by up to an eighth. The component clears all of it
  // at once, so each byte more costs memory; a text that outgrows it moves whole into a larger
  // room, which costs both for a moment.
  MemoDraft draft = memo.StartDraft(text.size() + text.size() / 8);
  TextInMemory source(text);
  ResultIntoDraft sink(draft);
  MemoPass pass;
  work.Run([&] { pass.RowCounts = RunInPieces(source, sink, table, text.size(), progress); });
  pass.Changed = draft.Differs();
  if (pass.Changed) memo.TakeDraft(std::move(draft));
  return pass;
}

}  // namespace mutatesto
