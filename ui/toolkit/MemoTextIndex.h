// SPDX-License-Identifier: GPL-3.0-or-later
// Character offsets over the memo's bytes, found at the cost of a logarithm of the document.
#pragma once

#include <QString>
#include <string_view>
#include <vector>

#include "MemoCharacters.h"

class QsciScintillaBase;

namespace mutatesto {

// Bytes [start, end) of the text and the characters [first, last) they hold.
struct TextPiece {
  long start = 0;
  long end = 0;
  long first = 0;
  long last = 0;
};

// Turns byte positions of a text component's text into character offsets and back, and finds
// the piece of a line that holds a position: a line of at most kLinePieceBytes bytes (not
// counting its line end) is one piece with its line end, a longer one is cut by FirstPieceEnd
// from its start, its line end going with the last piece.
//
// Lines come from the component: in a UTF-8 document from its line index of characters (asked
// for the first time it is needed, kept by the component through every change), otherwise a
// byte is a character. For each long line asked about (the last few) it keeps where its pieces
// start, in bytes and characters. So every answer costs a logarithm of the document plus the
// bytes of one piece, except the first answer about a long line after it changed, which walks
// that line once (a 50 MB line in some tens of milliseconds).
class MemoTextIndex final {
 public:
  explicit MemoTextIndex(const QsciScintillaBase& editor);

  [[nodiscard]] MemoCoding Coding();
  // The length of the text in bytes.
  [[nodiscard]] long Length() const;
  [[nodiscard]] long CharacterCount();
  // The offset of the character that holds byte `position` (0..Length(); Length() gives
  // CharacterCount()).
  [[nodiscard]] long OffsetAt(long position);
  // The byte position of the character at `offset` (0..CharacterCount()).
  [[nodiscard]] long PositionAt(long offset);
  // The piece that holds byte `position`; Length() belongs to the last piece of the last line,
  // which is empty when the text ends with a line end.
  [[nodiscard]] TextPiece PieceAt(long position);
  // The piece that holds the character at `offset`.
  [[nodiscard]] TextPiece PieceAtOffset(long offset);
  // The text of bytes [start, end), both at characters.
  [[nodiscard]] QString Text(long start, long end);
  // The first piece of bytes [start, end) (start at a character), by FirstPieceEnd: at most
  // kLinePieceBytes of it.
  [[nodiscard]] QString FirstPieceText(long start, long end);
  // The bytes [position, position + length) of the text, clipped to its end; valid until the
  // text next changes or the next call. May move the component's gap within that range.
  [[nodiscard]] std::string_view Bytes(long position, long length) const;
  // To be called before the text changes at byte `position`: what was known of the lines from
  // the one before it on is forgotten.
  void Forget(long position);

 private:
  struct Checkpoint {
    long position;  // bytes from the line's start
    long offset;    // characters from the line's start
  };
  struct LongLine {
    long line;
    long start;
    long end;                        // the next line's start
    std::vector<Checkpoint> pieces;  // each piece's start, then the line's end
  };

  // Forgets everything when the component shows another document or another coding.
  void FollowDocument();
  [[nodiscard]] long LineStartOffset(long line);
  [[nodiscard]] long LineAtOffset(long offset);
  [[nodiscard]] TextPiece PieceOfLine(long line, long key, bool key_is_offset);
  [[nodiscard]] const std::vector<Checkpoint>& PiecesOf(long line, long start, long content_end,
                                                        long end);

  const QsciScintillaBase& editor_;
  void* document_ = nullptr;
  MemoCoding coding_ = MemoCoding::kSingleByte;
  bool line_index_asked_ = false;
  std::vector<LongLine> long_lines_;  // the most recently used last
};

}  // namespace mutatesto
