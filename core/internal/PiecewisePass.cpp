// SPDX-License-Identifier: GPL-3.0-or-later
#include "PiecewisePass.h"

#include <string>
#include <utility>

#include "LargeBuffer.h"
#include "PiecewiseRun.h"

namespace mutatesto {
namespace {

// Keeps the whole result, in room reserved for it at once.
class ResultInMemory final : public PassSink {
 public:
  explicit ResultInMemory(std::size_t text_size) {
    // A quarter more than the text, for rows that lengthen it, and a piece's worth of
    // bytes held back.
    ReserveLarge(result_, text_size + text_size / 4 + kPassPiece, text_size);
  }

  std::string& Result() override { return result_; }
  void Grown(const PassSoFar& so_far) override { replaced_ = so_far.replaced != 0; }

  [[nodiscard]] bool Replaced() const { return replaced_; }
  [[nodiscard]] std::string Take() { return std::move(result_); }

 private:
  std::string result_;
  bool replaced_ = false;
};

}  // namespace

PassResult RunPiecewise(std::string_view text, const CompiledTable& table,
                        const PassProgress& progress) {
  TextInMemory source(text);
  ResultInMemory sink(text.size());
  std::vector<std::size_t> row_counts = RunInPieces(source, sink, table, text.size(), progress);
  return PassResult{sink.Take(), sink.Replaced() ? PassOutcome::Replaced : PassOutcome::NotFound,
                    std::move(row_counts)};
}

}  // namespace mutatesto
