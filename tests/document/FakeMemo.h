// SPDX-License-Identifier: GPL-3.0-or-later
// A memo for tests: holds its text and records what loading and saving asked of it.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CharacterSet.h"
#include "DocumentText.h"
#include "Exceptions.h"
#include "TextFile.h"

namespace mutatesto {

class FakeMemo final : public DocumentText {
 public:
  FakeMemo() = default;
  explicit FakeMemo(std::string text) : text_(std::move(text)) {}

  [[nodiscard]] std::string_view Text() const override {
    if (on_access) on_access();
    return text_;
  }

  void SetText(std::string_view text) override {
    calls.push_back("SetText");
    if (on_access) on_access();
    text = text.substr(0, text.find('\0'));
    if (text.size() > capacity) {
      throw EInvalidOperation(kTextExceedsMemoCapacity);
    }
    text_ = text;
  }

  void BeginUpdate() override { calls.push_back("BeginUpdate"); }
  void EndUpdate() override { calls.push_back("EndUpdate"); }

  // The longest text SetText accepts.
  std::size_t capacity = std::numeric_limits<std::size_t>::max();
  // Runs inside every Text and SetText, while a load or save has its file open.
  std::function<void()> on_access;
  // Every call that changes the memo or its repainting, in order.
  std::vector<std::string> calls;

 private:
  std::string text_;
};

// What the window does on opening a file: its text read, then shown in the memo.
inline void OpenIntoMemo(DocumentText& memo, const std::string& path, const CharacterSet& charset) {
  ShowLoadedText(memo, ReadDocument(path, charset));
}

}  // namespace mutatesto
