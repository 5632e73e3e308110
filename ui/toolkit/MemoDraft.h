// SPDX-License-Identifier: GPL-3.0-or-later
// A new text for the memo, built off the window's thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "MemoCharacters.h"

namespace mutatesto {

// Appends to `out` the bytes of `line`, part of a line's content (no line end) that starts at
// a character, cut into pieces by FirstPieceEnd with a break after each, while more than
// kLinePieceBytes + `keep` bytes remain past the last cut; the break's position in `out` plus
// `base` goes into `breaks`. Returns how many bytes of `line` went, up to the last cut.
std::size_t AppendPieces(std::string_view line, std::size_t keep, MemoCoding coding,
                         std::string& out, long base, std::vector<long>& breaks);

// Appends `text` to `out` with each of its lines longer than `longer_than` bytes cut as
// AppendPieces cuts it (its last piece kept whole), the breaks' positions in `out` plus `base`
// going into `breaks`.
void AppendCutText(std::string_view text, std::size_t longer_than, MemoCoding coding,
                   std::string& out, long base, std::vector<long>& breaks);

}  // namespace mutatesto

// The text component's loader (see MemoDraft.cpp).
class ILoader;

namespace mutatesto {

// A document of the text component that no view shows yet, filled a piece at a time on
// any one thread at a time, then shown whole by TMemo::TakeDraft on the window's thread.
// Made by TMemo::StartDraft; the text goes when the draft goes, unless the memo took it.
// It tells whether it differs from the memo's text, so that a text equal to it can be left
// out. A line longer than kLongLineBytes goes into the document cut into display lines (see
// MemoLineCuts): the bytes of such a line are held until a piece of it is known, and its
// pieces go in with a break after each but the last.
class MemoDraft {
 public:
  MemoDraft(MemoDraft&& other) noexcept;
  MemoDraft& operator=(MemoDraft&& other) noexcept;
  ~MemoDraft();
  MemoDraft(const MemoDraft&) = delete;
  MemoDraft& operator=(const MemoDraft&) = delete;

  // Adds `bytes` at the end of the text, up to a zero byte: once one has come the text is
  // whole and later bytes are left out, as the memo holds no zero byte. False when the memo
  // cannot hold the text with them (no memory, or more than it can count); the draft then
  // takes nothing more and the memo must not take it.
  [[nodiscard]] bool Append(std::string_view bytes);

  // The bytes the text holds so far, without the breaks.
  [[nodiscard]] std::size_t size() const { return size_; }

  // Whether the text differs from the memo's text when the draft was started, which must
  // not change meanwhile: compared piece by piece as they come.
  [[nodiscard]] bool Differs() const { return differs_ || size_ != shown_.size(); }

 private:
  friend class TMemo;
  MemoDraft(ILoader* loader, std::string_view shown, MemoCoding coding)
      : loader_(loader), shown_(shown), coding_(coding) {}
  // Gives up the filled document to the caller, who owns one reference to it, with the
  // breaks' display positions in `breaks`; null when an Append failed.
  [[nodiscard]] void* TakeDocument(std::vector<long>& breaks);
  // Hands the text bytes `bytes` to the document, cutting the long lines among them.
  [[nodiscard]] bool Feed(std::string_view bytes);
  // Takes `part` of the line being held, whose end came when `complete`.
  [[nodiscard]] bool HoldLine(std::string_view part, bool complete);
  // Adds `bytes` to the document as they are.
  [[nodiscard]] bool Give(std::string_view bytes);

  ILoader* loader_;
  std::string_view shown_;
  std::size_t size_ = 0;
  bool ended_ = false;
  bool differs_ = false;
  MemoCoding coding_;
  std::size_t display_size_ = 0;  // the bytes given to the document, breaks included
  std::string line_;              // the held bytes of the last line, not yet given
  bool cutting_ = false;          // whether that line is being cut
  std::vector<long> breaks_;
};

}  // namespace mutatesto
