// SPDX-License-Identifier: GPL-3.0-or-later
#include "DocumentText.h"

namespace mutatesto {
namespace {

// Suspends the memo's repainting for the lifetime of the object.
class UpdateGuard final {
 public:
  explicit UpdateGuard(DocumentText& memo) : memo_(memo) { memo_.BeginUpdate(); }
  ~UpdateGuard() { memo_.EndUpdate(); }
  UpdateGuard(const UpdateGuard&) = delete;
  UpdateGuard& operator=(const UpdateGuard&) = delete;

 private:
  DocumentText& memo_;
};

}  // namespace

void ShowLoadedText(DocumentText& memo, std::string_view text) {
  if (text == memo.Text()) return;
  const UpdateGuard repainting_suspended(memo);
  memo.SetText(text);
}

}  // namespace mutatesto
