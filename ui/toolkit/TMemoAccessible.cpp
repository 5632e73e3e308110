// SPDX-License-Identifier: GPL-3.0-or-later
#include "TMemoAccessible.h"

#include <QAccessibleWidget>
#include <QColor>
#include <QFontMetrics>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AccessibleFactory.h"
#include "MemoTextIndex.h"
#include "TMemo.h"
#include "TextSegments.h"

namespace mutatesto {

namespace {

using Sci = QsciScintillaBase;

// A piece of text as an answer gives it: its characters [start, end), or -1 and -1 for none.
// Offsets are characters (code points) here and over AT-SPI; Qt's bridge counts UTF-16 units
// only in the lengths of text-changed events (see TMemo) and when it cuts InsertText's text.
// Its GetCharacterAtOffset answers with the first byte of the character's UTF-8 (Qt 6.4), so
// beyond ASCII a reader has to ask for the text at the offset by character, as Orca does.
struct Answer {
  QString text;
  int start = -1;
  int end = -1;
};

// The characters of a piece, one by one, as read and as classed for words.
struct PieceCharacters {
  TextPiece piece;
  std::u32string codes;
  std::vector<CharClass> classes;
};

// Which bytes the component takes for word characters, spaces and punctuation; these lists
// can change, so they are read for each question about words.
ByteClasses ReadByteClasses(const QsciScintillaBase& editor) {
  ByteClasses classes;
  classes.fill(CharClass::kNewLine);
  char chars[257] = {};
  const auto mark = [&](unsigned int message, CharClass value) {
    const long count = editor.SendScintilla(message, 0UL, static_cast<void*>(chars));
    for (long i = 0; i < count && i < 256; ++i)
      classes[static_cast<unsigned char>(chars[i])] = value;
  };
  mark(Sci::SCI_GETWHITESPACECHARS, CharClass::kSpace);
  mark(Sci::SCI_GETWORDCHARS, CharClass::kWord);
  mark(Sci::SCI_GETPUNCTUATIONCHARS, CharClass::kPunctuation);
  return classes;
}

// The attribute names and values are those of IAccessible2, which Qt turns into AT-SPI's.
QString EscapedFamily(QString family) {
  for (const QChar special : {u'\\', u':', u',', u'=', u';', u'"'}) {
    family.replace(special, QStringLiteral("\\") + special);
  }
  return u'"' + family + u'"';
}

QString Rgb(long colour) {
  return QStringLiteral("rgb(%1,%2,%3)")
      .arg(colour & 0xFF)
      .arg((colour >> 8) & 0xFF)
      .arg((colour >> 16) & 0xFF);
}

class TMemoAccessible final : public QAccessibleWidget,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface {
 public:
  explicit TMemoAccessible(TMemo* memo) : QAccessibleWidget(memo, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) {
      return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }

  [[nodiscard]] QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.selectableText = true;
    state.multiLine = true;
    if (Memo()->SendScintilla(Sci::SCI_GETREADONLY) != 0) {
      state.readOnly = true;
    } else {
      state.editable = true;
    }
    return state;
  }

  // QAccessibleTextInterface

  [[nodiscard]] int characterCount() const override {
    return static_cast<int>(Index().CharacterCount());
  }

  [[nodiscard]] int cursorPosition() const override {
    return static_cast<int>(Index().OffsetAt(Memo()->SendScintilla(Sci::SCI_GETCURRENTPOS)));
  }

  void setCursorPosition(int position) override {
    if (!ValidOffset(position)) return;
    const long at = Index().PositionAt(position);
    Memo()->MoveSelection(at, at);
  }

  [[nodiscard]] int selectionCount() const override {
    return Memo()->SendScintilla(Sci::SCI_GETSELECTIONEMPTY) != 0 ? 0 : 1;
  }

  void selection(int selection_index, int* start_offset, int* end_offset) const override {
    *start_offset = *end_offset = 0;
    if (selection_index != 0 || selectionCount() == 0) return;
    *start_offset =
        static_cast<int>(Index().OffsetAt(Memo()->SendScintilla(Sci::SCI_GETSELECTIONSTART)));
    *end_offset =
        static_cast<int>(Index().OffsetAt(Memo()->SendScintilla(Sci::SCI_GETSELECTIONEND)));
  }

  void addSelection(int start_offset, int end_offset) override {
    setSelection(0, start_offset, end_offset);
  }

  void removeSelection(int selection_index) override {
    if (selection_index != 0) return;
    const long caret = Memo()->SendScintilla(Sci::SCI_GETCURRENTPOS);
    Memo()->MoveSelection(caret, caret);
  }

  // The memo has one selection; Qt's AT-SPI bridge adds one as number selectionCount().
  void setSelection(int selection_index, int start_offset, int end_offset) override {
    if (selection_index != 0 || !ValidOffset(start_offset) || !ValidOffset(end_offset)) return;
    Memo()->MoveSelection(Index().PositionAt(start_offset), Index().PositionAt(end_offset));
  }

  [[nodiscard]] QString text(int start_offset, int end_offset) const override {
    const long count = Index().CharacterCount();
    if (end_offset == -1) end_offset = static_cast<int>(count);
    const long start = std::clamp<long>(start_offset, 0, count);
    const long end = std::clamp<long>(end_offset, start, count);
    if (start == end) return {};
    return Index().Text(Index().PositionAt(start), Index().PositionAt(end));
  }

  [[nodiscard]] QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary,
                                     int* start_offset, int* end_offset) const override {
    return Give(Around(offset, boundary, 0), start_offset, end_offset);
  }

  [[nodiscard]] QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary,
                                         int* start_offset, int* end_offset) const override {
    return Give(Around(offset, boundary, -1), start_offset, end_offset);
  }

  [[nodiscard]] QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary,
                                        int* start_offset, int* end_offset) const override {
    return Give(Around(offset, boundary, 1), start_offset, end_offset);
  }

  [[nodiscard]] QRect characterRect(int offset) const override {
    if (!ValidOffset(offset)) return {};
    const long at = Index().PositionAt(offset);
    const long next = Index().PositionAt(offset + 1);
    const auto point = [this](unsigned int message, long position) {
      return static_cast<int>(Memo()->SendScintilla(message, 0UL, position));
    };
    const int x = point(Sci::SCI_POINTXFROMPOSITION, at);
    const int y = point(Sci::SCI_POINTYFROMPOSITION, at);
    const long line =
        Memo()->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(at));
    const int height = static_cast<int>(
        Memo()->SendScintilla(Sci::SCI_TEXTHEIGHT, static_cast<unsigned long>(line)));
    const int next_x = point(Sci::SCI_POINTXFROMPOSITION, next);
    const int width = next > at && point(Sci::SCI_POINTYFROMPOSITION, next) == y && next_x > x
                          ? next_x - x
                          : QFontMetrics(Memo()->font()).averageCharWidth();
    return {Memo()->viewport()->mapToGlobal(QPoint(x, y)), QSize(width, height)};
  }

  [[nodiscard]] int offsetAtPoint(const QPoint& point) const override {
    const QPoint inside = Memo()->viewport()->mapFromGlobal(point);
    const long at = Memo()->SendScintilla(Sci::SCI_POSITIONFROMPOINTCLOSE,
                                          static_cast<unsigned long>(inside.x()), inside.y());
    return at < 0 ? -1 : static_cast<int>(Index().OffsetAt(at));
  }

  void scrollToSubstring(int start_index, int end_index) override {
    if (!ValidOffset(start_index) || !ValidOffset(end_index)) return;
    Memo()->SendScintilla(Sci::SCI_SCROLLRANGE,
                          static_cast<unsigned long>(Index().PositionAt(end_index)),
                          Index().PositionAt(start_index));
  }

  // The memo has one style and its marks: the run is the piece that holds the offset, cut to
  // the mark that holds it or to the stretch between two marks. A mark tells its colour as the
  // background, a name Qt's AT-SPI bridge passes on.
  [[nodiscard]] QString attributes(int offset, int* start_offset, int* end_offset) const override {
    *start_offset = *end_offset = -1;
    if (offset == -1) offset = characterCount();
    if (!ValidOffset(offset)) return {};
    const TextPiece piece = Index().PieceAtOffset(offset);
    *start_offset = static_cast<int>(piece.first);
    *end_offset = static_cast<int>(piece.last);
    const MemoMarks& marks = Memo()->Marks();
    std::optional<QColor> marked;
    if (!marks.Empty()) {
      // The marks are in text positions.
      const MemoLineCuts& cuts = Memo()->Cuts();
      const auto position =
          static_cast<std::uint64_t>(cuts.TextFromDisplay(Index().PositionAt(offset)));
      auto start = static_cast<std::uint64_t>(cuts.TextFromDisplay(piece.start));
      auto end = static_cast<std::uint64_t>(cuts.TextFromDisplay(piece.end));
      if (const auto mark = marks.At(position)) {
        start = std::max(start, mark->begin);
        end = std::min(end, mark->end);
        marked = MemoMarks::Colour();
      } else {
        if (const auto before = marks.Before(position)) start = std::max(start, before->end);
        if (const auto after = marks.After(position)) end = std::min(end, after->begin);
      }
      *start_offset =
          static_cast<int>(Index().OffsetAt(cuts.DisplayFromText(static_cast<long>(start))));
      *end_offset =
          static_cast<int>(Index().OffsetAt(cuts.DisplayFromText(static_cast<long>(end))));
    }
    const QFont& font = Memo()->font();
    const auto style = [this](unsigned int message) {
      return Memo()->SendScintilla(message, 0UL);  // the style of all text
    };
    QString attributes;
    const auto add = [&attributes](const char* name, const QString& value) {
      attributes += QLatin1String(name) + u':' + value + u';';
    };
    add("background-color", marked ? QStringLiteral("rgb(%1,%2,%3)")
                                         .arg(marked->red())
                                         .arg(marked->green())
                                         .arg(marked->blue())
                                   : Rgb(style(Sci::SCI_STYLEGETBACK)));
    add("color", Rgb(style(Sci::SCI_STYLEGETFORE)));
    add("font-family", EscapedFamily(font.family()));
    add("font-size", QStringLiteral("%1pt").arg(qRound(font.pointSizeF())));
    add("font-style", font.italic() ? QStringLiteral("italic") : QStringLiteral("normal"));
    add("font-weight", font.bold() ? QStringLiteral("bold") : QStringLiteral("normal"));
    return attributes;
  }

  // QAccessibleEditableTextInterface: as if typed or pasted, so refused while the memo is
  // disabled or when the text has a character the memo cannot hold. Qt's AT-SPI bridge cuts the
  // text of InsertText to the length it is given in UTF-16 units: a character beyond U+FFFF cut
  // in half arrives as a lone surrogate, which no character set holds.

  void deleteText(int start_offset, int end_offset) override {
    replaceText(start_offset, end_offset, QString());
  }

  void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }

  void replaceText(int start_offset, int end_offset, const QString& text) override {
    if (!ValidOffset(start_offset) || !ValidOffset(end_offset) || start_offset > end_offset) {
      return;
    }
    (void)Memo()->ReplaceAsTyped(Index().PositionAt(start_offset), Index().PositionAt(end_offset),
                                 text);
  }

 private:
  [[nodiscard]] TMemo* Memo() const { return static_cast<TMemo*>(widget()); }
  [[nodiscard]] MemoTextIndex& Index() const { return Memo()->CharacterIndex(); }

  [[nodiscard]] bool ValidOffset(int offset) const {
    return offset >= 0 && offset <= Index().CharacterCount();
  }

  static QString Give(const Answer& answer, int* start_offset, int* end_offset) {
    *start_offset = answer.start;
    *end_offset = answer.end;
    return answer.text;
  }

  [[nodiscard]] Answer Range(long first, long last) const {
    return {Index().Text(Index().PositionAt(first), Index().PositionAt(last)),
            static_cast<int>(first), static_cast<int>(last)};
  }

  [[nodiscard]] Answer Whole(const TextPiece& piece) const {
    return {Index().Text(piece.start, piece.end), static_cast<int>(piece.first),
            static_cast<int>(piece.last)};
  }

  // The text at (`step` 0), before (-1) or after (1) the segment of `boundary` that holds
  // `offset`, as Qt asks for it; -1 is the end of the text. An empty text, and an offset out of
  // it, have nothing.
  [[nodiscard]] Answer Around(int offset, QAccessible::TextBoundaryType boundary, int step) const {
    const long count = Index().CharacterCount();
    if (offset == -1) offset = static_cast<int>(count);
    if (count == 0 || offset < 0 || offset > count) return {};
    switch (boundary) {
      case QAccessible::CharBoundary:
        return AroundCharacter(offset, count, step);
      case QAccessible::WordBoundary:
        return AroundSegment(offset, step, &TMemoAccessible::Words);
      case QAccessible::SentenceBoundary:
        return AroundSegment(offset, step, &TMemoAccessible::Sentences);
      case QAccessible::LineBoundary:
      case QAccessible::ParagraphBoundary:
        return AroundLine(offset, step);
      case QAccessible::NoBoundary:
        return step == 0 ? Range(0, count) : Answer{};
    }
    return {};
  }

  // Characters as the caret steps over them: a CR with its LF is one step of two characters.
  // The one before an offset is the one at the offset before it, as the component's own
  // interface had it.
  [[nodiscard]] Answer AroundCharacter(long offset, long count, int step) const {
    if (step < 0) return offset == 0 ? Answer{} : AroundCharacter(offset - 1, count, 0);
    if (step > 0) {
      offset = offset < count ? StepEnd(offset) : count;
      if (offset >= count) return {};
    }
    if (offset == count) return {{}, static_cast<int>(count), static_cast<int>(count)};
    return Range(offset, StepEnd(offset));
  }

  [[nodiscard]] bool IsCrLf(long offset) const {
    const std::string_view bytes = Index().Bytes(Index().PositionAt(offset), 2);
    return bytes == "\r\n";
  }

  [[nodiscard]] long StepEnd(long offset) const { return offset + (IsCrLf(offset) ? 2 : 1); }

  // The piece that holds the offset, or the one before or after it; a text that ends with a
  // line end has an empty last line.
  [[nodiscard]] Answer AroundLine(long offset, int step) const {
    TextPiece piece = Index().PieceAtOffset(offset);
    if (step < 0) {
      if (piece.start == 0) return {};
      piece = Index().PieceAt(piece.start - 1);
    } else if (step > 0) {
      if (piece.end >= Index().Length()) return {};
      piece = Index().PieceAt(piece.end);
    }
    return Whole(piece);
  }

  [[nodiscard]] PieceCharacters CharactersOf(const TextPiece& piece) const {
    PieceCharacters characters{piece, {}, {}};
    const MemoCoding coding = Index().Coding();
    const bool utf8 = coding == MemoCoding::kUtf8;
    const ByteClasses byte_classes = ReadByteClasses(*Memo());
    // A piece that ends at a cut of a long line ends before its break.
    const long end = piece.end - (Memo()->Cuts().IsBreak(piece.end - 1) ? 1 : 0);
    const std::string_view bytes = Index().Bytes(piece.start, end - piece.start);
    for (std::size_t at = 0; at < bytes.size();) {
      const Character character = FirstCharacter(bytes.substr(at), coding);
      // A byte that starts no valid sequence reads as U+FFFD and is classed as its byte value.
      const bool lone_byte = utf8 && !character.valid && character.length == 1;
      characters.codes.push_back(lone_byte ? char32_t{0xFFFD} : character.code);
      characters.classes.push_back(ClassOf(character.code, utf8, byte_classes));
      at += character.length;
    }
    return characters;
  }

  // The segments that `segmenter` finds in a piece: at `index`, or the last one that ends by
  // `index` (step -1), or the first one from `index` on (step 1).
  using Segmenter = Segment (TMemoAccessible::*)(const PieceCharacters&, int index, int step) const;

  [[nodiscard]] Answer AroundSegment(long offset, int step, Segmenter segmenter) const {
    const PieceCharacters here = CharactersOf(Index().PieceAtOffset(offset));
    const int index = static_cast<int>(offset - here.piece.first);
    const Segment at = (this->*segmenter)(here, index, 0);
    if (step == 0) return Piece(here, at);
    // Before or after the segment at the offset, in this piece or else in the next one.
    if (step < 0 && !at.Found()) return InPieceBefore(here, segmenter);
    const Segment near =
        (this->*segmenter)(here, step < 0 ? at.start : (at.Found() ? at.end : index), step);
    if (near.Found()) return Piece(here, near);
    return step < 0 ? InPieceBefore(here, segmenter) : InPieceAfter(here, segmenter);
  }

  [[nodiscard]] Answer InPieceBefore(const PieceCharacters& here, Segmenter segmenter) const {
    if (here.piece.start == 0) return {};
    const PieceCharacters before = CharactersOf(Index().PieceAt(here.piece.start - 1));
    return Piece(before, (this->*segmenter)(before, static_cast<int>(before.codes.size()), -1));
  }

  [[nodiscard]] Answer InPieceAfter(const PieceCharacters& here, Segmenter segmenter) const {
    if (here.piece.end >= Index().Length()) return {};
    const PieceCharacters after = CharactersOf(Index().PieceAt(here.piece.end));
    return Piece(after, (this->*segmenter)(after, 0, 1));
  }

  static Answer Piece(const PieceCharacters& characters, const Segment& segment) {
    if (!segment.Found()) return {};
    const auto length = static_cast<std::size_t>(segment.end - segment.start);
    const std::u32string codes =
        characters.codes.substr(static_cast<std::size_t>(segment.start), length);
    return {QString::fromUcs4(codes.data(), static_cast<qsizetype>(codes.size())),
            static_cast<int>(characters.piece.first + segment.start),
            static_cast<int>(characters.piece.first + segment.end)};
  }

  // Words as the component's own interface read them: see WordAt.
  [[nodiscard]] Segment Words(const PieceCharacters& characters, int index, int step) const {
    if (step == 0) return WordAt(characters.classes, index);
    return step < 0 ? WordEndingBy(characters.classes, index)
                    : WordStartingFrom(characters.classes, index);
  }

  // Sentences by Unicode's rules, within the piece.
  [[nodiscard]] Segment Sentences(const PieceCharacters& characters, int index, int step) const {
    const QString text =
        QString::fromUcs4(characters.codes.data(), static_cast<qsizetype>(characters.codes.size()));
    const std::vector<int> bounds = SentenceBounds(text);
    if (bounds.size() < 2) return step == 0 ? Segment{0, 0} : Segment{};
    const int last = static_cast<int>(bounds.size()) - 2;  // the last sentence's number
    if (step == 0) {
      int number = 0;
      while (number < last && bounds[static_cast<std::size_t>(number) + 1] <= index) ++number;
      return {bounds[static_cast<std::size_t>(number)],
              bounds[static_cast<std::size_t>(number) + 1]};
    }
    if (step < 0) {
      for (int number = last; number >= 0; --number) {
        if (bounds[static_cast<std::size_t>(number) + 1] <= index) {
          return {bounds[static_cast<std::size_t>(number)],
                  bounds[static_cast<std::size_t>(number) + 1]};
        }
      }
      return {};
    }
    for (int number = 0; number <= last; ++number) {
      if (bounds[static_cast<std::size_t>(number)] >= index) {
        return {bounds[static_cast<std::size_t>(number)],
                bounds[static_cast<std::size_t>(number) + 1]};
      }
    }
    return {};
  }
};

}  // namespace

void InstallMemoAccessibility() { InstallAccessibleFactory<TMemo, TMemoAccessible>(); }

}  // namespace mutatesto
