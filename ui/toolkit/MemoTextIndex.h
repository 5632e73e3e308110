// SPDX-License-Identifier: GPL-3.0-or-later
// Character offsets over the memo's bytes, found at the cost of a logarithm of the document.
#pragma once

#include <QString>
#include <string_view>
#include <vector>

#include "MemoCharacters.h"

class QsciScintillaBase;

namespace mutatesto {

class MemoLineCuts;

// The bytes of a block of characters: a change inside one counts about this much again.
inline constexpr long kCharacterBlockBytes = 16384;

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
// In a UTF-8 document the characters are counted in blocks of about kCharacterBlockBytes bytes,
// each starting at a character, with running sums over the blocks (a Fenwick tree): the whole
// text is counted once, the first time an offset is needed (some tens of milliseconds for
// 100 MB), and a change counts again only the blocks it touches. Outside UTF-8 a byte is a
// character. Lines come from the component's own line index of bytes. For each long line asked
// about (the last few) it keeps where its pieces start, in bytes and characters. So every answer
// costs a logarithm of the document plus the bytes of a block and of one piece, except the first
// answer about a long line: the first time, it walks that line once (a 50 MB line in some tens
// of milliseconds); after one change in it, it walks from the changed piece until the pieces
// meet the old ones again, mostly a piece or two.
//
// Where the text area shows a very long line cut (`cuts`), byte positions are the component's
// and character offsets are the text's: a break is no character. A display line that ends at a
// break is a piece, the break going with it as a line end would; Text() leaves the breaks out.
class MemoTextIndex final {
 public:
  explicit MemoTextIndex(const QsciScintillaBase& editor, const MemoLineCuts* cuts = nullptr);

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
  // kLinePieceBytes of it, and nothing past a break.
  [[nodiscard]] QString FirstPieceText(long start, long end);
  // The bytes [position, position + length) of the text, clipped to its end; valid until the
  // text next changes or the next call. May move the component's gap within that range.
  [[nodiscard]] std::string_view Bytes(long position, long length) const;
  // To be called before `removed` bytes at byte `position` give way to `inserted` ones, and
  // only once the change before it is made: what was known of the lines after the one before
  // the position is forgotten; the pieces of that line, when long, are found again from the
  // changed piece on until they meet the old ones, the rest shifted by the change. The blocks
  // of characters that the change touches are counted again at the next question.
  void Forget(long position, long removed, long inserted);
  // To be called when the text changed with the component's notices off (a new text): the
  // characters are counted afresh at the next question. (A change of length that no one told
  // of is noticed at the next question too, and so is another document.)
  void ForgetAll();

 private:
  struct Checkpoint {
    long position;  // bytes from the line's start
    long offset;    // characters from the line's start
  };
  // A change not yet read into a long line's pieces (at < 0: none).
  struct Change {
    long at = -1;  // bytes from the line's start
    long removed = 0;
    long inserted = 0;
  };
  struct LongLine {
    long line;
    long start;
    long end;                        // the next line's start
    std::vector<Checkpoint> pieces;  // each piece's start, then the line's end
    Change change;
  };

  // Characters and bytes of a block, or sums of them.
  struct Count {
    long bytes = 0;
    long characters = 0;
    Count& operator+=(const Count& other) {
      bytes += other.bytes;
      characters += other.characters;
      return *this;
    }
  };
  // The block that holds a byte or a character, and the sums of the blocks before it.
  struct BlockAt {
    std::size_t block;
    Count before;
  };

  // Forgets everything when the component shows another document or another coding.
  void FollowDocument();
  // OffsetAt and PositionAt counting each break as a character.
  [[nodiscard]] long DisplayOffsetAt(long position);
  [[nodiscard]] long DisplayPositionAt(long offset);
  // The text of bytes [start, end), breaks and all.
  [[nodiscard]] QString DisplayText(long start, long end);
  // The breaks before display position `position`.
  [[nodiscard]] long BreaksBefore(long position) const;
  [[nodiscard]] long LineStartOffset(long line);
  [[nodiscard]] long LineAtOffset(long offset);
  // The blocks of characters, counted or brought up to date (UTF-8 only).
  void CountBlocks();
  // Counts again the blocks that the change of the last Forget touched, now that it is made.
  void ReadChange();
  // Counts again the old blocks `first` to `last`, which now end `shift` bytes further, with
  // the next ones while a character crosses into them or the blocks come out small, and puts
  // the new blocks in their place.
  void RecountBlocks(std::size_t first, std::size_t last, long shift);
  // Cuts bytes [start, end) into blocks, starting at a character: where the last block ends
  // (past `end` when a character crosses it).
  long CutBlocks(long start, long end, std::vector<Count>& into) const;
  void BuildSums();
  [[nodiscard]] Count SumBefore(std::size_t block) const;
  // The block that holds byte `position` (< the counted bytes), or character `offset`.
  [[nodiscard]] BlockAt FindBlock(long key, bool key_is_offset) const;
  [[nodiscard]] TextPiece PieceOfLine(long line, long key, bool key_is_offset);
  [[nodiscard]] const std::vector<Checkpoint>& PiecesOf(long line, long start, long content_end,
                                                        long end);
  // The pieces of the line [start, end) from `from` on, `pieces` holding those before it; with
  // `old` the pieces before `change`, the walk stops where it meets them again.
  void WalkPieces(long start, long content_end, long end, std::vector<Checkpoint>& pieces,
                  const std::vector<Checkpoint>* old, const Change& change);

  const QsciScintillaBase& editor_;
  const MemoLineCuts* cuts_;
  void* document_ = nullptr;
  MemoCoding coding_ = MemoCoding::kSingleByte;
  std::vector<LongLine> long_lines_;  // the most recently used last
  std::vector<Count> blocks_;
  std::vector<Count> sums_;  // the Fenwick tree over blocks_, 1-based
  Count total_;
  bool counted_ = false;
  Change unread_;  // the change of the last Forget (at: a byte of the text), not yet counted
};

}  // namespace mutatesto
