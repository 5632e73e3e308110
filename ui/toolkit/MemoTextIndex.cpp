// SPDX-License-Identifier: GPL-3.0-or-later
#include "MemoTextIndex.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <bit>
#include <utility>

#include "LinePieceLimit.h"
#include "MemoLineCuts.h"

namespace mutatesto {

namespace {

using Sci = QsciScintillaBase;

// Long lines whose pieces are kept: the one a reader is on and a few it came from.
constexpr std::size_t kLongLinesKept = 8;

// Text() decodes in parts of this many bytes, each moving the component's gap at most that far.
constexpr long kTextPart = 1L << 20;

// Bytes read past a limit to see where a character that starts before it ends.
constexpr long kLookahead = 3;

constexpr long kPiece = static_cast<long>(kLinePieceBytes);

}  // namespace

MemoTextIndex::MemoTextIndex(const QsciScintillaBase& editor, const MemoLineCuts* cuts)
    : editor_(editor), cuts_(cuts) {
  FollowDocument();
}

void MemoTextIndex::FollowDocument() {
  void* document = editor_.SendScintillaPtrResult(Sci::SCI_GETDOCPOINTER);
  const MemoCoding coding = editor_.SendScintilla(Sci::SCI_GETCODEPAGE) == Sci::SC_CP_UTF8
                                ? MemoCoding::kUtf8
                                : MemoCoding::kSingleByte;
  if (document == document_ && coding == coding_) return;
  document_ = document;
  coding_ = coding;
  ForgetAll();
}

void MemoTextIndex::ForgetAll() {
  long_lines_.clear();
  blocks_.clear();
  sums_.clear();
  total_ = {};
  counted_ = false;
  unread_ = {};
}

MemoCoding MemoTextIndex::Coding() {
  FollowDocument();
  return coding_;
}

long MemoTextIndex::Length() const { return editor_.SendScintilla(Sci::SCI_GETLENGTH); }

long MemoTextIndex::LineStartOffset(long line) {
  // Line == the line count gives the end of the text.
  return OffsetAt(
      editor_.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
}

long MemoTextIndex::LineAtOffset(long offset) {
  return editor_.SendScintilla(Sci::SCI_LINEFROMPOSITION,
                               static_cast<unsigned long>(PositionAt(offset)));
}

long MemoTextIndex::CharacterCount() {
  FollowDocument();
  const long breaks = cuts_ != nullptr ? static_cast<long>(cuts_->size()) : 0;
  if (coding_ == MemoCoding::kSingleByte) return Length() - breaks;
  CountBlocks();
  return total_.characters - breaks;
}

long MemoTextIndex::BreaksBefore(long position) const {
  return cuts_ != nullptr ? static_cast<long>(cuts_->BreaksBefore(position)) : 0;
}

long MemoTextIndex::OffsetAt(long position) {
  position = std::clamp(position, 0L, Length());
  return DisplayOffsetAt(position) - BreaksBefore(position);
}

long MemoTextIndex::PositionAt(long offset) {
  if (cuts_ == nullptr || cuts_->empty()) return DisplayPositionAt(offset);
  // The display offset of text offset `offset` is offset + k, k the breaks before it: the
  // last k for which k breaks stand before display offset offset + k (past the breaks at a
  // cut, so the position is at the start of the display line after them).
  long low = 0;  // k - breaks before display offset offset + k: 0 here
  long high = static_cast<long>(cuts_->size()) + 1;  // and above 0 here
  while (high - low > 1) {
    const long middle = low + (high - low) / 2;
    if (middle - BreaksBefore(DisplayPositionAt(offset + middle)) > 0) {
      high = middle;
    } else {
      low = middle;
    }
  }
  return DisplayPositionAt(offset + low);
}

long MemoTextIndex::DisplayOffsetAt(long position) {
  FollowDocument();
  const long length = Length();
  position = std::clamp(position, 0L, length);
  if (coding_ == MemoCoding::kSingleByte) return position;
  CountBlocks();
  if (position == length) return total_.characters;
  const BlockAt at = FindBlock(position, false);
  const long into = position - at.before.bytes;
  const CharacterRun run = WalkCharacters(Bytes(at.before.bytes, into + kLookahead),
                                          static_cast<std::size_t>(into), coding_);
  // A position inside a character belongs to that character.
  const long inside = static_cast<long>(run.end) > into ? 1 : 0;
  return at.before.characters + static_cast<long>(run.characters) - inside;
}

long MemoTextIndex::DisplayPositionAt(long offset) {
  FollowDocument();
  if (coding_ == MemoCoding::kSingleByte) return std::clamp(offset, 0L, Length());
  CountBlocks();
  if (offset <= 0) return 0;
  if (offset >= total_.characters) return total_.bytes;
  const BlockAt at = FindBlock(offset, true);
  // A block ends where a character ends, so its own bytes are enough to step through it.
  const CharacterRun run =
      SkipCharacters(Bytes(at.before.bytes, blocks_[at.block].bytes),
                     static_cast<std::size_t>(offset - at.before.characters), coding_);
  return at.before.bytes + static_cast<long>(run.end);
}

void MemoTextIndex::ReadChange() {
  if (unread_.at < 0) return;
  const Change change = std::exchange(unread_, Change{});
  const long shift = change.inserted - change.removed;
  if (!counted_ || blocks_.empty() || total_.bytes + shift != Length()) {
    counted_ = false;
    return;
  }
  // A character that starts up to kLookahead bytes before the change may end elsewhere now.
  const std::size_t first = FindBlock(std::max(0L, change.at - kLookahead), false).block;
  const long old_end = std::min(change.at + change.removed, total_.bytes - 1);
  RecountBlocks(first, FindBlock(old_end, false).block, shift);
}

void MemoTextIndex::CountBlocks() {
  ReadChange();
  if (counted_ && total_.bytes == Length()) return;
  // The first question, or a change the index did not hear of: all of the text.
  blocks_.clear();
  const long length = Length();
  (void)CutBlocks(0, length, blocks_);
  BuildSums();
  total_ = SumBefore(blocks_.size());
  counted_ = true;
}

void MemoTextIndex::RecountBlocks(std::size_t first, std::size_t last, long shift) {
  const long start = SumBefore(first).bytes;
  std::size_t end_block = last + 1;
  long end = SumBefore(end_block).bytes + shift;
  // A block left small takes in the next one, so that deletions leave no crumbs behind.
  while (end - start < kCharacterBlockBytes / 2 && end_block < blocks_.size()) {
    end += blocks_[end_block++].bytes;
  }
  std::vector<Count> fresh;
  long reached = CutBlocks(start, end, fresh);
  // The bytes after the change are as before, so the characters from the old blocks' starts on
  // are too; unless a character now crosses into the next block, which is then counted again.
  while (reached > end && end_block < blocks_.size()) {
    end += blocks_[end_block++].bytes;
    const long from = reached - fresh.back().bytes;
    fresh.pop_back();
    reached = CutBlocks(from, end, fresh);
  }
  Count removed;
  for (std::size_t block = first; block < end_block; ++block) removed += blocks_[block];
  Count added;
  for (const Count& block : fresh) added += block;
  total_.bytes += added.bytes - removed.bytes;
  total_.characters += added.characters - removed.characters;
  if (fresh.size() == end_block - first) {
    for (std::size_t i = 0; i < fresh.size(); ++i) {
      const Count delta{fresh[i].bytes - blocks_[first + i].bytes,
                        fresh[i].characters - blocks_[first + i].characters};
      blocks_[first + i] = fresh[i];
      for (std::size_t node = first + i + 1; node < sums_.size(); node += node & (~node + 1)) {
        sums_[node] += delta;
      }
    }
    return;
  }
  const auto at = blocks_.begin() + static_cast<std::ptrdiff_t>(first);
  blocks_.insert(blocks_.erase(at, blocks_.begin() + static_cast<std::ptrdiff_t>(end_block)),
                 fresh.begin(), fresh.end());
  BuildSums();
}

long MemoTextIndex::CutBlocks(long start, long end, std::vector<Count>& into) const {
  long at = start;
  while (at < end) {
    // The last block takes what is left when that is less than half a block more.
    const long left = end - at;
    const long size =
        left < kCharacterBlockBytes + kCharacterBlockBytes / 2 ? left : kCharacterBlockBytes;
    const CharacterRun run =
        WalkCharacters(Bytes(at, size + kLookahead), static_cast<std::size_t>(size), coding_);
    into.push_back({static_cast<long>(run.end), static_cast<long>(run.characters)});
    at += static_cast<long>(run.end);
  }
  return at;
}

void MemoTextIndex::BuildSums() {
  sums_.assign(blocks_.size() + 1, Count{});
  for (std::size_t node = 1; node < sums_.size(); ++node) {
    sums_[node] += blocks_[node - 1];
    const std::size_t parent = node + (node & (~node + 1));
    if (parent < sums_.size()) sums_[parent] += sums_[node];
  }
}

MemoTextIndex::Count MemoTextIndex::SumBefore(std::size_t block) const {
  Count sum;
  for (std::size_t node = block; node > 0; node -= node & (~node + 1)) sum += sums_[node];
  return sum;
}

MemoTextIndex::BlockAt MemoTextIndex::FindBlock(long key, bool key_is_offset) const {
  // Down the tree: the blocks before the one that holds the key sum to at most the key, and
  // every block holds at least one byte and one character.
  BlockAt at{0, {}};
  for (std::size_t step = std::bit_floor(blocks_.size()); step > 0; step >>= 1) {
    const std::size_t next = at.block + step;
    if (next > blocks_.size()) continue;
    const Count& node = sums_[next];
    const long sum =
        key_is_offset ? at.before.characters + node.characters : at.before.bytes + node.bytes;
    if (sum <= key) {
      at.block = next;
      at.before += node;
    }
  }
  return at;
}

TextPiece MemoTextIndex::PieceAt(long position) {
  FollowDocument();
  position = std::clamp(position, 0L, Length());
  const long line =
      editor_.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
  return PieceOfLine(line, position, false);
}

TextPiece MemoTextIndex::PieceAtOffset(long offset) {
  FollowDocument();
  offset = std::clamp(offset, 0L, CharacterCount());
  return PieceOfLine(LineAtOffset(offset), offset, true);
}

TextPiece MemoTextIndex::PieceOfLine(long line, long key, bool key_is_offset) {
  const auto at = [this](unsigned int message, long line_number) {
    return editor_.SendScintilla(message, static_cast<unsigned long>(line_number));
  };
  const long start = at(Sci::SCI_POSITIONFROMLINE, line);
  const long end = at(Sci::SCI_POSITIONFROMLINE, line + 1);
  const long content_end = at(Sci::SCI_GETLINEENDPOSITION, line);
  const long first = LineStartOffset(line);
  if (content_end - start <= kPiece) return {start, end, first, LineStartOffset(line + 1)};

  const std::vector<Checkpoint>& pieces = PiecesOf(line, start, content_end, end);
  const long into = key - (key_is_offset ? first : start);
  // The first piece start after `into`, among all but the first piece and the line's end.
  const auto next =
      std::upper_bound(pieces.begin() + 1, pieces.end() - 1, into,
                       [key_is_offset](long value, const Checkpoint& point) {
                         return value < (key_is_offset ? point.offset : point.position);
                       });
  const Checkpoint& from = *(next - 1);
  return {start + from.position, start + next->position, first + from.offset, first + next->offset};
}

const std::vector<MemoTextIndex::Checkpoint>& MemoTextIndex::PiecesOf(long line, long start,
                                                                      long content_end, long end) {
  const auto known = std::find_if(long_lines_.begin(), long_lines_.end(),
                                  [&](const LongLine& kept) { return kept.line == line; });
  if (known != long_lines_.end()) {
    std::rotate(known, known + 1, long_lines_.end());
    LongLine& kept = long_lines_.back();
    const Change change = std::exchange(kept.change, Change{});
    const bool same = kept.start == start && kept.end == end;
    if (same && change.at < 0) return kept.pieces;
    // The same line when it kept its start and grew by what the change put in: no line end
    // came or went.
    if (kept.start == start && change.at >= 0 &&
        kept.end + change.inserted - change.removed == end) {
      std::vector<Checkpoint> old = std::move(kept.pieces);
      // A piece's end is read from the bytes up to kPiece + kLookahead + 1 past its start.
      kept.pieces.assign(1, {0, 0});
      for (std::size_t next = 1; next + 1 < old.size(); ++next) {
        const long from = old[next - 1].position;
        if (from + kPiece + kLookahead + 1 > change.at || content_end - start - from <= kPiece) {
          break;
        }
        kept.pieces.push_back(old[next]);
      }
      kept.end = end;
      WalkPieces(start, content_end, end, kept.pieces, &old, change);
      return kept.pieces;
    }
    long_lines_.pop_back();
  }
  LongLine entry{line, start, end, {{0, 0}}, {}};
  WalkPieces(start, content_end, end, entry.pieces, nullptr, {});
  if (long_lines_.size() == kLongLinesKept) long_lines_.erase(long_lines_.begin());
  long_lines_.push_back(std::move(entry));
  return long_lines_.back().pieces;
}

void MemoTextIndex::WalkPieces(long start, long content_end, long end,
                               std::vector<Checkpoint>& pieces, const std::vector<Checkpoint>* old,
                               const Change& change) {
  const long shift = change.inserted - change.removed;
  long at = start + pieces.back().position;
  long offset = pieces.back().offset;
  while (content_end - at > kPiece) {
    const CharacterRun piece = FirstPieceEnd(Bytes(at, kPiece + kLookahead + 1), coding_);
    at += static_cast<long>(piece.end);
    offset += static_cast<long>(piece.characters);
    pieces.push_back({at - start, offset});
    // Past the change, a piece that starts where an old one started (shifted) is followed by the
    // same pieces as before: the bytes from there on are the same.
    if (old == nullptr || at - start < change.at + change.inserted) continue;
    const long before = at - start - shift;
    const auto same = std::lower_bound(
        old->begin(), old->end() - 1, before,
        [](const Checkpoint& point, long position) { return point.position < position; });
    if (same == old->end() - 1 || same->position != before) continue;
    const long moved = offset - same->offset;
    for (auto rest = same + 1; rest != old->end(); ++rest) {
      pieces.push_back({rest->position + shift, rest->offset + moved});
    }
    return;
  }
  const CharacterRun rest =
      WalkCharacters(Bytes(at, end - at), static_cast<std::size_t>(end - at), coding_);
  pieces.push_back({end - start, offset + static_cast<long>(rest.characters)});
}

QString MemoTextIndex::Text(long start, long end) {
  FollowDocument();
  start = std::clamp(start, 0L, Length());
  end = std::clamp(end, start, Length());
  if (cuts_ != nullptr && !cuts_->empty()) {
    // The parts between the breaks.
    QString text;
    for (auto i = static_cast<std::size_t>(BreaksBefore(start));
         i < cuts_->size() && cuts_->Break(i) < end; ++i) {
      text += DisplayText(start, cuts_->Break(i));
      start = cuts_->Break(i) + 1;
    }
    return text + DisplayText(start, end);
  }
  return DisplayText(start, end);
}

QString MemoTextIndex::DisplayText(long start, long end) {
  QString text;
  for (long at = start; at < end;) {
    const long part = std::min(end - at, kTextPart);
    const std::string_view bytes = Bytes(at, std::min(end - at, part + kLookahead));
    const CharacterRun run = WalkCharacters(bytes, static_cast<std::size_t>(part), coding_);
    text += DecodeCharacters(bytes.substr(0, run.end), coding_);
    at += static_cast<long>(run.end);
  }
  return text;
}

QString MemoTextIndex::FirstPieceText(long start, long end) {
  FollowDocument();
  start = std::clamp(start, 0L, Length());
  end = std::clamp(end, start, Length());
  if (const long breaks = BreaksBefore(start);
      cuts_ != nullptr && static_cast<std::size_t>(breaks) < cuts_->size()) {
    end = std::min(end, cuts_->Break(static_cast<std::size_t>(breaks)));
  }
  // Up to `end` when it all fits, else enough to cut the piece and see the character at the cut.
  const long window = end - start <= kPiece ? end - start : kPiece + kLookahead + 1;
  const std::string_view bytes = Bytes(start, window);
  return DecodeCharacters(bytes.substr(0, FirstPieceEnd(bytes, coding_).end), coding_);
}

std::string_view MemoTextIndex::Bytes(long position, long length) const {
  const long total = Length();
  position = std::clamp(position, 0L, total);
  length = std::min(length, total - position);
  if (length <= 0) return {};
  // Moves the gap only when the range holds it, and then by at most the range's length.
  const long pointer =
      editor_.SendScintilla(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(position), length);
  return {reinterpret_cast<const char*>(pointer), static_cast<std::size_t>(length)};
}

void MemoTextIndex::Forget(long position, long removed, long inserted) {
  FollowDocument();
  // The change before this one is made by now: its blocks are counted before this one moves
  // them.
  ReadChange();
  if (counted_) unread_ = {position, removed, inserted};
  // A line end inserted after a CR changes the line before the position too.
  const long line = editor_.SendScintilla(Sci::SCI_LINEFROMPOSITION,
                                          static_cast<unsigned long>(std::max(0L, position - 1)));
  std::erase_if(long_lines_, [line, position](const LongLine& kept) {
    // A second change before the pieces are read again: found again from the start.
    return kept.line > line ||
           (kept.line == line && (kept.change.at >= 0 || position < kept.start));
  });
  for (LongLine& kept : long_lines_) {
    if (kept.line == line) kept.change = {position - kept.start, removed, inserted};
  }
}

}  // namespace mutatesto
