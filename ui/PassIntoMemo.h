// SPDX-License-Identifier: GPL-3.0-or-later
// A pass over the memo's text whose result goes straight into the memo.
#pragma once

#include <cstddef>
#include <vector>

#include "CompiledTable.h"
#include "SubstitutionPass.h"

namespace mutatesto {

class LongWork;
class TMemo;

// Runs the pass of `table` over the memo's text inside `work`, and shows the result in the
// memo when it differs from the text (TMemo::TakeDraft, or TMemo::SetText). Tells whether it
// differed and how many occurrences each row replaced. Where the pass runs in pieces, each piece of
// the result goes into the memo's new text as it comes, compared with the text on the way, so that
// no whole copy of the result exists beside the memo's two texts. `progress` hears the pass's
// steps. Throws what the pass threw, and EInvalidOperation ("Text exceeds memo capacity") when the
// memo cannot hold the result; the memo then keeps its text, caret and scroll position.
struct MemoPass {
  bool Changed = false;
  std::vector<std::size_t> RowCounts;
};
[[nodiscard]] MemoPass PassIntoMemo(TMemo& memo, LongWork& work, const CompiledTable& table,
                                    const PassProgress& progress);

}  // namespace mutatesto
