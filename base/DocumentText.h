// SPDX-License-Identifier: GPL-3.0-or-later
// What loading and saving need of the control that holds the document text.
#pragma once

#include <string_view>

namespace mutatesto {

class DocumentText {
 public:
  virtual ~DocumentText() = default;

  // The whole text as the control holds it; valid until the text next changes.
  [[nodiscard]] virtual std::string_view Text() const = 0;
  // Replaces the whole text in one piece, taking it up to its first zero byte; nothing
  // to undo afterwards, caret at the start. Throws EInvalidOperation
  // ("Text exceeds memo capacity") when the control cannot hold it.
  virtual void SetText(std::string_view text) = 0;
  // Repainting is suspended between these two; EndUpdate repaints once.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
};

// Puts a loaded text into the memo: when it equals the memo's text the memo is left alone
// (caret, selection and scroll position stay); otherwise SetText gets it between
// BeginUpdate and EndUpdate, and EndUpdate runs on every way out. Throws what SetText
// throws.
void ShowLoadedText(DocumentText& memo, std::string_view text);

}  // namespace mutatesto
