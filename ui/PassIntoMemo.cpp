// SPDX-License-Identifier: GPL-3.0-or-later
#include "PassIntoMemo.h"

#include <algorithm>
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

class TextInMemory final : public PassSource {
 public:
  explicit TextInMemory(std::string_view text) : rest_(text) {}

  std::string_view Next(std::size_t most) override {
    const std::string_view piece = rest_.substr(0, most);
    rest_.remove_prefix(piece.size());
    return piece;
  }

 private:
  std::string_view rest_;
};

// Moves each piece of the result into the memo's draft and compares it with the text it
// replaces on the way.
class ResultIntoDraft final : public PassSink {
 public:
  ResultIntoDraft(std::string_view text, MemoDraft& draft) : text_(text), draft_(draft) {}

  std::string& Result() override { return piece_; }

  void Grown(const PassSoFar& so_far) override {
    // While nothing is replaced the result so far is the text's own bytes.
    if (!differs_ && so_far.replaced != 0) {
      differs_ = piece_.size() > text_.size() - done_ ||
                 !std::equal(piece_.begin(), piece_.end(), text_.begin() + done_);
    }
    if (!draft_.Append(piece_)) throw EInvalidOperation(kTextExceedsMemoCapacity);
    done_ += piece_.size();
    piece_.clear();
    if (so_far.ended) differs_ |= done_ != text_.size();
  }

  // Whether the result differs from the text; known once the pass has ended.
  [[nodiscard]] bool Differs() const { return differs_; }

 private:
  std::string_view text_;
  MemoDraft& draft_;
  std::string piece_;
  std::size_t done_ = 0;
  bool differs_ = false;
};

}  // namespace

bool PassIntoMemo(TMemo& memo, LongWork& work, const CompiledTable& table,
                  const PassProgress& progress) {
  // The memo cannot change while the work holds the input.
  const std::string_view text = memo.Text();
  if (!CanRunInPieces(table)) {
    PassResult result;
    work.Run([&] { result = RunSubstitutionPass(text, table, progress); });
    if (result.Outcome != PassOutcome::Changed) return false;
    memo.SetText(result.Text);
    return true;
  }
  // Room for rows that lengthen the text by up to a quarter: a text that outgrows its room
  // moves whole into a larger one, which costs both at once.
  MemoDraft draft = memo.StartDraft(text.size() + text.size() / 4);
  TextInMemory source(text);
  ResultIntoDraft sink(text, draft);
  work.Run([&] { (void)RunInPieces(source, sink, table, text.size(), progress); });
  if (!sink.Differs()) return false;
  memo.TakeDraft(std::move(draft));
  return true;
}

}  // namespace mutatesto
