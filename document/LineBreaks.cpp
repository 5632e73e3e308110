// SPDX-License-Identifier: GPL-3.0-or-later
#include "LineBreaks.h"

#include <cstddef>
#include <cstring>
#include <string_view>

namespace mutatesto {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

// Calls on_lone_break(i) for each lone CR or LF at index i, left to right: what
// LineBreakNormalizer turns into CR LF, counted to size the copy.
template <bool kHasLeadBytes, typename OnLoneBreak>
void ForEachLoneBreak(std::string_view text, const CharacterSet& charset,
                      OnLoneBreak&& on_lone_break) {
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size; ++i) {
    const char byte = text[i];
    if (byte == kCr) {
      if (i + 1 < size && text[i + 1] == kLf) {
        ++i;
      } else {
        on_lone_break(i);
      }
    } else if (byte == kLf) {
      on_lone_break(i);
    } else if (kHasLeadBytes && charset.IsLeadByte(static_cast<unsigned char>(byte))) {
      ++i;  // The trail byte may have the value of CR or LF; it is part of this character.
    }
  }
}

}  // namespace

std::string NormalizeLineBreaks(std::string text, const CharacterSet& charset) {
  std::size_t lone_breaks = 0;
  const auto count = [&lone_breaks](std::size_t) { ++lone_breaks; };
  if (charset.HasLeadBytes()) {
    ForEachLoneBreak<true>(text, charset, count);
  } else {
    ForEachLoneBreak<false>(text, charset, count);
  }
  if (lone_breaks == 0) {
    return text;
  }
  // Each lone break byte is replaced by the two bytes CR LF.
  std::string result;
  result.reserve(text.size() + lone_breaks);
  LineBreakNormalizer normalizer(charset);
  normalizer.Feed(text, result);
  normalizer.Finish(result);
  return result;
}

void LineBreakNormalizer::Feed(std::string_view piece, std::string& out) {
  if (piece.empty()) return;
  std::size_t i = 0;
  if (cr_held_) {
    cr_held_ = false;
    out += "\r\n";
    if (piece.front() == kLf) i = 1;  // the held CR's own LF
  } else if (lead_held_) {
    lead_held_ = false;
    out += lead_;
    out += piece.front();  // its trail byte, whatever its value
    i = 1;
  }
  const std::size_t size = piece.size();
  std::size_t copied = i;
  const auto copy_up_to = [&](std::size_t end) {
    out.append(piece.data() + copied, end - copied);
    copied = end;
  };
  const auto break_at = [&](std::size_t at) {
    copy_up_to(at);
    out += "\r\n";
    copied = at + 1;
  };
  if (!charset_.HasLeadBytes()) {
    // Every byte stands for itself: the breaks are found a line at a time.
    const auto next = [piece](char byte, std::size_t from) {
      return from >= piece.size() ? std::string_view::npos : piece.find(byte, from);
    };
    std::size_t next_cr = next(kCr, i);
    std::size_t next_lf = next(kLf, i);
    while (next_cr != next_lf) {  // both npos at the end
      if (next_lf < next_cr) {
        break_at(next_lf);  // an LF after a CR went with it
        next_lf = next(kLf, next_lf + 1);
        continue;
      }
      const std::size_t at = next_cr;
      next_cr = next(kCr, at + 1);
      if (at + 1 == size) {
        copy_up_to(at);
        copied = size;
        cr_held_ = true;
      } else if (piece[at + 1] == kLf) {
        next_lf = next(kLf, at + 2);
      } else {
        break_at(at);
      }
    }
    copy_up_to(size);
    return;
  }
  for (; i < size; ++i) {
    const char byte = piece[i];
    if (byte == kCr) {
      if (i + 1 == size) {
        copy_up_to(i);
        copied = size;
        cr_held_ = true;
      } else if (piece[i + 1] == kLf) {
        ++i;
      } else {
        break_at(i);
      }
    } else if (byte == kLf) {
      break_at(i);
    } else if (charset_.IsLeadByte(static_cast<unsigned char>(byte))) {
      if (i + 1 == size) {
        copy_up_to(i);
        copied = size;
        lead_held_ = true;
        lead_ = byte;
      } else {
        ++i;  // The trail byte may have the value of CR or LF; it is part of this character.
      }
    }
  }
  copy_up_to(size);
}

void LineBreakNormalizer::Finish(std::string& out) {
  if (cr_held_) out += "\r\n";
  if (lead_held_) out += lead_;
  cr_held_ = false;
  lead_held_ = false;
}

}  // namespace mutatesto
