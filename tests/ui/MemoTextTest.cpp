// SPDX-License-Identifier: GPL-3.0-or-later
// The memo as a screen reader reads it through Qt's accessibility layer: each answer of its
// text interface against a plain model of the text, long lines read in pieces, the events its
// changes send, and the editing calls of its editable-text interface.
#include <Qsci/qsciscintillabase.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>
#include <array>
#include <cctype>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CharacterSet.h"
#include "LinePieceLimit.h"
#include "MemoTextIndex.h"
#include "ProcessCharacterSet.h"
#include "ScreenReader.h"
#include "SentKeys.h"
#include "TApplication.h"
#include "TMemo.h"

using MemoAction = std::function<void(mutatesto::TMemo&)>;
Q_DECLARE_METATYPE(MemoAction)
Q_DECLARE_METATYPE(std::string)

namespace mutatesto {
namespace {

using Sci = QsciScintillaBase;

// ---- What the accessibility layer was told ----

// The events as Qt's AT-SPI bridge passes them on: "insert OFFSET «TEXT»", "remove OFFSET
// «TEXT»", "caret OFFSET" (the offset the bridge reads from the interface), "selection".
QStringList told;
// The text of each text event, as the bridge sends it (its length in UTF-16 units goes along).
QStringList told_texts;

QString Shown(QString text) {
  return text.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
}

// Notes a text event: "insert" or "remove", its offset and its text.
void RecordText(const char* kind, int position, const QString& text) {
  told << QStringLiteral("%1 %2 «%3»").arg(QLatin1String(kind)).arg(position).arg(Shown(text));
  told_texts << text;
}

void Record(QAccessibleEvent* event) {
  switch (event->type()) {
    case QAccessible::TextInserted: {
      const auto* change = static_cast<QAccessibleTextInsertEvent*>(event);
      RecordText("insert", change->changePosition(), change->textInserted());
      break;
    }
    case QAccessible::TextRemoved: {
      const auto* change = static_cast<QAccessibleTextRemoveEvent*>(event);
      RecordText("remove", change->changePosition(), change->textRemoved());
      break;
    }
    case QAccessible::TextCaretMoved: {
      const auto* caret = static_cast<QAccessibleTextCursorEvent*>(event);
      const int read = event->accessibleInterface()->textInterface()->cursorPosition();
      told << (read == caret->cursorPosition() ? QStringLiteral("caret %1").arg(read)
                                               : QStringLiteral("caret %1, event says %2")
                                                     .arg(read)
                                                     .arg(caret->cursorPosition()));
      break;
    }
    case QAccessible::TextSelectionChanged:
      told << QStringLiteral("selection");
      break;
    default:
      break;
  }
}

QAccessibleTextInterface* TextOf(TMemo& memo) {
  return QAccessible::queryAccessibleInterface(&memo)->textInterface();
}

QAccessibleEditableTextInterface* EditableTextOf(TMemo& memo) {
  return QAccessible::queryAccessibleInterface(&memo)->editableTextInterface();
}

std::array<unsigned char, 256> AsciiUpperTable() {
  std::array<unsigned char, 256> upper{};
  for (int byte = 0; byte < 256; ++byte) {
    upper[byte] = static_cast<unsigned char>(byte >= 'a' && byte <= 'z' ? byte - 32 : byte);
  }
  return upper;
}

// Switches the program's character set and tells the memo, as a locale change would.
void UseCharacterSet(bool utf8, TMemo& memo) {
  SetProcessCharacterSet(utf8 ? CharacterSet::Utf8() : CharacterSet::SingleByte(AsciiUpperTable()));
  QEvent change(QEvent::LocaleChange);
  QApplication::sendEvent(&memo, &change);
}

// A change to the memo's bytes as the editor makes it: text put in at a byte position.
MemoAction InsertAt(long position, std::string text) {
  return [position, text = std::move(text)](TMemo& memo) {
    memo.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(position), text.c_str());
  };
}

// A change to the memo's bytes as the editor makes it: a length of bytes taken out.
MemoAction RemoveAt(long position, long length) {
  return [position, length](TMemo& memo) {
    memo.SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(position), length);
  };
}

// ---- A plain model of the text ----

// An answer as a screen reader gets it: the text and its offsets, -1 and -1 for none.
struct Answer {
  QString text;
  int start = -1;
  int end = -1;
  friend bool operator==(const Answer&, const Answer&) = default;
};

char* toString(const Answer& answer) {
  return QTest::toString(
      QStringLiteral("«%1» %2..%3").arg(Shown(answer.text)).arg(answer.start).arg(answer.end));
}

int Utf8Length(char32_t code) {
  return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// A text as a screen reader should read it, worked out plainly on its characters: a line ends
// after CR LF, a lone CR or a lone LF; a CR with its LF is one step of the caret; words are
// runs of letters, digits, marks and "_" (and, in a single-byte set, of bytes from 0x80 up)
// within a line. Valid UTF-8 only.
class TextModel {
 public:
  TextModel(std::string_view bytes, bool utf8) : utf8_(utf8) {
    const auto size = static_cast<qsizetype>(bytes.size());
    const QString text =
        utf8 ? QString::fromUtf8(bytes.data(), size) : QString::fromLatin1(bytes.data(), size);
    for (const char32_t code : text.toUcs4()) codes_.push_back(code);
    long line_start = 0;
    for (long i = 0; i < Count(); ++i) {
      const bool crlf = At(i) == u'\r' && i + 1 < Count() && At(i + 1) == u'\n';
      if (At(i) == u'\n' || (At(i) == u'\r' && !crlf)) {
        lines_.emplace_back(line_start, i + 1);
        line_start = i + 1;
      }
    }
    lines_.emplace_back(line_start, Count());
  }

  [[nodiscard]] long Count() const { return static_cast<long>(codes_.size()); }
  [[nodiscard]] QString Text(long start, long end) const {
    return QString::fromUcs4(codes_.data() + start, end - start);
  }
  [[nodiscard]] long PositionOf(long offset) const {
    long position = 0;
    for (long i = 0; i < offset; ++i) position += utf8_ ? Utf8Length(At(i)) : 1;
    return position;
  }
  [[nodiscard]] const std::vector<std::pair<long, long>>& Lines() const { return lines_; }

  // At (step 0), before (-1) or after (1) the segment that holds `offset`.
  [[nodiscard]] Answer Around(int offset, QAccessible::TextBoundaryType boundary, int step) const {
    if (offset == -1) offset = static_cast<int>(Count());
    if (Count() == 0 || offset < 0 || offset > Count()) return {};
    switch (boundary) {
      case QAccessible::CharBoundary:
        return Character(offset, step);
      case QAccessible::LineBoundary:
        return Line(offset, step);
      case QAccessible::WordBoundary:
        return Word(offset, step);
      default:
        return {};
    }
  }

 private:
  [[nodiscard]] char32_t At(long i) const { return codes_[static_cast<std::size_t>(i)]; }
  [[nodiscard]] Answer Of(long start, long end) const {
    return {Text(start, end), static_cast<int>(start), static_cast<int>(end)};
  }
  [[nodiscard]] long StepEnd(long i) const {
    return i + (At(i) == u'\r' && i + 1 < Count() && At(i + 1) == u'\n' ? 2 : 1);
  }

  [[nodiscard]] Answer Character(long offset, int step) const {
    if (step < 0) return offset == 0 ? Answer{} : Character(offset - 1, 0);
    if (step > 0) {
      const long next = offset < Count() ? StepEnd(offset) : Count();
      return next >= Count() ? Answer{} : Character(next, 0);
    }
    return offset == Count() ? Of(offset, offset) : Of(offset, StepEnd(offset));
  }

  [[nodiscard]] std::size_t LineNumber(long offset) const {
    for (std::size_t line = 0; line < lines_.size(); ++line) {
      if (offset < lines_[line].second) return line;
    }
    return lines_.size() - 1;
  }

  [[nodiscard]] Answer Line(long offset, int step) const {
    std::size_t line = LineNumber(offset);
    if (step < 0) {
      if (line == 0) return {};
      --line;
    } else if (step > 0) {
      if (lines_[line].second >= Count()) return {};
      ++line;
    }
    return Of(lines_[line].first, lines_[line].second);
  }

  [[nodiscard]] bool IsWord(long i) const {
    const char32_t code = At(i);
    if (code == u'_') return true;
    if (code < 0x80) return std::isalnum(static_cast<int>(code)) != 0;
    return !utf8_ || QChar::isLetterOrNumber(code) || QChar::isMark(code);
  }

  // The words of a line, in order.
  [[nodiscard]] std::vector<std::pair<long, long>> WordsOf(std::size_t line) const {
    std::vector<std::pair<long, long>> words;
    for (long i = lines_[line].first; i < lines_[line].second; ++i) {
      if (!IsWord(i)) continue;
      const long start = i;
      while (i < lines_[line].second && IsWord(i)) ++i;
      words.emplace_back(start, i);
    }
    return words;
  }

  // The word that holds the offset or ends just before it, else the last before it in its line.
  [[nodiscard]] Answer Word(long offset, int step) const {
    const std::size_t line = LineNumber(offset);
    const std::vector<std::pair<long, long>> words = WordsOf(line);
    int at = -1;
    for (int w = 0; w < static_cast<int>(words.size()) && at < 0; ++w) {
      if (words[w].first <= offset && offset <= words[w].second) at = w;
    }
    for (int w = 0; w < static_cast<int>(words.size()) && at < 0; ++w) {
      if (words[w].second <= offset &&
          (w + 1 == static_cast<int>(words.size()) || words[w + 1].second > offset))
        at = w;
    }
    if (step == 0) return at < 0 ? Answer{} : Of(words[at].first, words[at].second);
    const int near = at < 0 ? (step < 0 ? -1 : 0) : at + step;
    if (near >= 0 && near < static_cast<int>(words.size()))
      return Of(words[near].first, words[near].second);
    // Else the nearest word of the line before or after, if that line has one.
    if (step < 0) {
      if (line == 0) return {};
      const auto before = WordsOf(line - 1);
      return before.empty() ? Answer{} : Of(before.back().first, before.back().second);
    }
    if (lines_[line].second >= Count()) return {};
    const auto after = WordsOf(line + 1);
    return after.empty() ? Answer{} : Of(after.front().first, after.front().second);
  }

  bool utf8_;
  std::u32string codes_;
  std::vector<std::pair<long, long>> lines_;  // character ranges, each with its line end
};

Answer AnswerOf(QAccessibleTextInterface* text, int offset, QAccessible::TextBoundaryType boundary,
                int step) {
  Answer answer;
  if (step < 0) answer.text = text->textBeforeOffset(offset, boundary, &answer.start, &answer.end);
  if (step == 0) answer.text = text->textAtOffset(offset, boundary, &answer.start, &answer.end);
  if (step > 0) answer.text = text->textAfterOffset(offset, boundary, &answer.start, &answer.end);
  return answer;
}

// The piece written again and again until the text has `size` bytes or more.
std::string Repeated(std::string_view piece, std::size_t size) {
  std::string text;
  text.reserve(size + piece.size());
  while (text.size() < size) text += piece;
  return text;
}

// Words with two-byte letters and an emoji (four bytes, two UTF-16 units).
constexpr std::string_view kWords = "perch\xc3\xa9 cos\xc3\xac \xf0\x9f\x98\x80 parola, ";

std::string TenMegabytesOfLines() {
  return Repeated(std::string(kWords) + "fine\r\n", std::size_t{10} << 20);
}

std::string TenMegabyteLine() { return Repeated(kWords, std::size_t{10} << 20); }

// Two lines of ten pieces or more (words, then two-byte letters without a space) around a
// short one.
const std::string& LongLinesText() {
  static const std::string text = Repeated(kWords, 10 * kLinePieceBytes) + "\r\nbreve\r\n" +
                                  Repeated("\xc3\xa9", 10 * kLinePieceBytes);
  return text;
}

// Lines of words over six blocks of characters, with a two-byte letter in each line and ASCII
// around the blocks' edges, but for a CR LF across the second edge, a lone lead byte of a
// three-byte character just before the third, two stray continuation bytes on either side of
// the fourth and an emoji across the fifth (which moves the last edge by two bytes).
const std::string& BlocksText() {
  static const std::string text = [] {
    constexpr auto kBlock = static_cast<std::size_t>(kCharacterBlockBytes);
    std::string bytes;
    while (bytes.size() < 6 * kBlock) bytes += "una riga di parole, perch\xc3\xa9\r\n";
    bytes.resize(6 * kBlock);
    const auto put = [&bytes](std::size_t at, std::string_view what) {
      bytes.replace(at, what.size(), what);
      // ASCII on either side, so that the edges stay where they are.
      bytes[at - 1] = 'a';
      bytes[at + what.size()] = 'b';
    };
    for (std::size_t edge = kBlock; edge < bytes.size(); edge += kBlock) put(edge - 8, "        ");
    put(2 * kBlock - 1, "\r\n");
    put(3 * kBlock - 1, "\xe2");
    put(4 * kBlock - 1, "\x82\xac");
    put(5 * kBlock - 2, "\xf0\x9f\x98\x80");
    return bytes;
  }();
  return text;
}

// Every line of a text as a reader reads it from the start, line after line.
std::vector<Answer> PiecesRead(QAccessibleTextInterface* text) {
  std::vector<Answer> pieces{AnswerOf(text, 0, QAccessible::LineBoundary, 0)};
  while (pieces.size() < 1000) {
    const Answer next = AnswerOf(text, pieces.back().start, QAccessible::LineBoundary, 1);
    if (next.start < 0) break;
    pieces.push_back(next);
  }
  return pieces;
}

// A memo with `bytes`, its caret at the start; shown unless it holds a long line, which the
// component would lay out whole.
struct ShownMemo {
  explicit ShownMemo(const std::string& bytes, bool utf8 = true, bool shown = true) {
    UseCharacterSet(utf8, memo);
    memo.resize(400, 200);
    if (shown) memo.show();
    memo.SetText(bytes);
    QCoreApplication::processEvents();
  }
  ~ShownMemo() { SetProcessCharacterSet(CharacterSet::Utf8()); }
  ShownMemo(const ShownMemo&) = delete;
  ShownMemo& operator=(const ShownMemo&) = delete;
  TMemo memo;
};

void Key(TMemo& memo, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const QString& text = QString()) {
  SendKey(memo, key, modifiers, text);
}

void Commit(TMemo& memo, const QString& text) {
  QInputMethodEvent event;
  event.setCommitString(text);
  QApplication::sendEvent(&memo, &event);
}

}  // namespace

class MemoTextTest final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (!ArriveAsAScreenReader(Record)) QSKIP("This platform offers no accessibility");
  }
  void init() {
    told.clear();
    told_texts.clear();
  }

  void AnswersFollowAPlainModelOfTheText_data() {
    QTest::addColumn<std::string>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("letters beyond ASCII, an emoji, punctuation, an empty line")
        << std::string("uno due\r\nperch\xc3\xa9 cos\xc3\xac, \xf0\x9f\x98\x80 fine.\r\n\r\nultima")
        << true;
    QTest::newRow("a lone CR and a lone LF end lines too")
        << std::string("uno\rdue\ntre\r\n") << true;
    QTest::newRow("a text that ends with a line end") << std::string("a\r\n") << true;
    QTest::newRow("spaces and punctuation before the first word")
        << std::string("  , inizio") << true;
    QTest::newRow("empty text") << std::string() << true;
    QTest::newRow("bytes from 0x80 up in a single-byte set, one character each")
        << std::string(
               "caff\xe8 \xe0 la\xa0"
               "carte\r\n\xff!")
        << false;
  }
  void AnswersFollowAPlainModelOfTheText() {
    QFETCH(std::string, bytes);
    QFETCH(bool, utf8);
    ShownMemo shown(bytes, utf8);
    QAccessibleTextInterface* text = TextOf(shown.memo);
    const TextModel model(bytes, utf8);
    const int count = static_cast<int>(model.Count());

    QCOMPARE(text->characterCount(), count);
    QCOMPARE(text->text(0, count), model.Text(0, count));  // GetText(0, -1)
    for (int offset = -1; offset <= count + 1; ++offset) {
      for (const auto boundary :
           {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::LineBoundary}) {
        for (const int step : {-1, 0, 1}) {
          const Answer expected = model.Around(offset, boundary, step);
          const Answer answer = AnswerOf(text, offset, boundary, step);
          if (answer != expected) {
            QFAIL(qPrintable(QStringLiteral("offset %1, boundary %2, step %3: got %4, expected %5")
                                 .arg(offset)
                                 .arg(int(boundary))
                                 .arg(step)
                                 .arg(QString::fromUtf8(toString(answer)),
                                      QString::fromUtf8(toString(expected)))));
          }
        }
      }
    }
    // The style run is the line around the offset.
    for (const auto& [first, last] : model.Lines()) {
      int start = -2;
      int end = -2;
      (void)text->attributes(static_cast<int>(first), &start, &end);
      if (count > 0) QCOMPARE(std::make_pair(long(start), long(end)), std::make_pair(first, last));
    }
    // The caret and the selection, set by the component and by the interface.
    for (int offset = 0; offset <= count; ++offset) {
      shown.memo.SendScintilla(Sci::SCI_SETEMPTYSELECTION,
                               static_cast<unsigned long>(model.PositionOf(offset)));
      if (shown.memo.SendScintilla(Sci::SCI_GETCURRENTPOS) != model.PositionOf(offset))
        continue;  // inside CR LF
      QCOMPARE(text->cursorPosition(), offset);
      text->setCursorPosition(offset);
      QCOMPARE(shown.memo.SendScintilla(Sci::SCI_GETCURRENTPOS), model.PositionOf(offset));
      QCOMPARE(text->selectionCount(), 0);
    }
    if (count >= 3) {
      const long anchor = model.PositionOf(count);
      const long caret = model.PositionOf(1);
      shown.memo.SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
      int start = -2;
      int end = -2;
      text->selection(0, &start, &end);
      QCOMPARE(text->selectionCount(), 1);
      QCOMPARE(std::make_pair(start, end), std::make_pair(1, count));
      text->setSelection(0, 2, count - 1);
      QCOMPARE(shown.memo.SendScintilla(Sci::SCI_GETSELECTIONSTART), model.PositionOf(2));
      QCOMPARE(shown.memo.SendScintilla(Sci::SCI_GETSELECTIONEND), model.PositionOf(count - 1));
      text->removeSelection(0);
      QCOMPARE(text->selectionCount(), 0);
    }
  }

  // Text that is not valid UTF-8 keeps the component's count: a byte that starts no valid
  // sequence is a character of its own, read as U+FFFD.
  void OffsetsFollowTheComponentsOwnCount_data() {
    QTest::addColumn<std::string>("bytes");
    std::string every_byte;
    for (int byte = 1; byte <= 255; ++byte) every_byte += static_cast<char>(byte);
    QTest::newRow("every byte from 1 to 255") << every_byte;
    // Plain UTF-8 is counted eight bytes at a time, with a closer look where it is not plain.
    const std::string words = "perch\xc3\xa9 cos\xc3\xac pi\xc3\xb9 \xe5\x9f\x8e\xe5\xb8\x82 ";
    QTest::newRow("plain UTF-8 over many words, then a stray continuation byte")
        << words + words + words + "\x80" + words;
    QTest::newRow("a two-byte letter across each edge of eight bytes") << std::string(
                                                                              "abcdefg\xc3\xa9"
                                                                              "bcdefg\xc3\xa9"
                                                                              "xyzxyz\xc3") +
                                                                              "\xa9" + words;
    QTest::newRow("a three-byte character cut short at the edge of eight bytes")
        << words + "abcd\xe5\x9f" + "abcdefgh" + words;
    QTest::newRow("lead bytes C0, C1, E0 and ED after plain words")
        << words + "\xc0\xaf" + words + "\xc1\xbf" + words + "\xe0\x80\x80" + words +
               "\xed\xa0\x80" + words;
    QTest::newRow("a four-byte character after plain words, and a lead byte at the end")
        << words + words + "\xf0\x9f\x98\x80" + words + "\xe5";
    QTest::newRow("malformed UTF-8") << std::string(
        "a\xc3(b\xe2\x82 c\x80\x80 d\xc0\xaf e\xed\xa0\x80 f\xf5\x80\xff\r\n\xf0\x9f\x98\x80");
  }
  void OffsetsFollowTheComponentsOwnCount() {
    QFETCH(std::string, bytes);
    ShownMemo shown(bytes);
    TMemo& memo = shown.memo;
    QAccessibleTextInterface* text = TextOf(memo);
    const long length = memo.SendScintilla(Sci::SCI_GETLENGTH);
    QCOMPARE(text->characterCount(),
             int(memo.SendScintilla(Sci::SCI_COUNTCHARACTERS, 0UL, length)));
    QString whole;
    for (long position = 0; position < length;) {
      const long next =
          memo.SendScintilla(Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(position));
      const int offset = int(
          memo.SendScintilla(Sci::SCI_COUNTCHARACTERS, static_cast<unsigned long>(0), position));
      memo.SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(position));
      QCOMPARE(text->cursorPosition(), offset);
      text->setCursorPosition(offset);
      QCOMPARE(memo.SendScintilla(Sci::SCI_GETCURRENTPOS), position);
      // One character per byte that starts no sequence, else the sequence's own character.
      const QString expected =
          next - position == 1 && static_cast<unsigned char>(bytes[position]) >= 0x80
              ? QString(QChar::ReplacementCharacter)
              : QString::fromUtf8(bytes.data() + position, next - position);
      const int characters = int(
          memo.SendScintilla(Sci::SCI_COUNTCHARACTERS, static_cast<unsigned long>(position), next));
      QCOMPARE(text->text(offset, offset + characters), expected);
      whole += expected;
      position = next;
    }
    QCOMPARE(text->text(0, -1), whole);
  }

  // A line longer than kLinePieceBytes reads as pieces of at most that size: each ends after a
  // space where one is in its last eighth, never inside a character nor between CR and LF, and
  // together they are the line. Every question about an offset stays within its piece.
  void LongLinesReadInPieces_data() {
    QTest::addColumn<std::string>("bytes");
    QTest::newRow("a 10 MB line of words") << TenMegabyteLine();
    QTest::newRow("a line of two-byte letters without a space") << [] {
      std::string line;
      for (int i = 0; i < 10000; ++i) line += "\xc3\xa9";
      return line;
    }();
    QTest::newRow("a long line whose CR LF falls at a piece's edge, then a short line")
        << std::string(2 * kLinePieceBytes - 1, 'x') + "\r\n" + "dopo";
  }
  void LongLinesReadInPieces() {
    QFETCH(std::string, bytes);
    ShownMemo shown(bytes, true, false);
    QAccessibleTextInterface* text = TextOf(shown.memo);
    const TextModel model(bytes, true);
    const int count = static_cast<int>(model.Count());
    QCOMPARE(text->characterCount(), count);

    std::vector<Answer> pieces{AnswerOf(text, 0, QAccessible::LineBoundary, 0)};
    while (pieces.back().end < count) {
      const Answer next = AnswerOf(text, pieces.back().start, QAccessible::LineBoundary, 1);
      QCOMPARE(next.start, pieces.back().end);
      if (next.start < 0) break;
      pieces.push_back(next);
    }
    QString joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const Answer& piece = pieces[i];
      joined += piece.text;
      QCOMPARE(piece.text, model.Text(piece.start, piece.end));
      QString content = piece.text;
      while (content.endsWith(u'\n') || content.endsWith(u'\r')) content.chop(1);
      const qsizetype size = content.toUtf8().size();
      QVERIFY2(size <= qsizetype(kLinePieceBytes), qPrintable(QString::number(size)));
      QVERIFY(!piece.text.endsWith(u'\r') || i + 1 == pieces.size() ||
              !pieces[i + 1].text.startsWith(u'\n'));
      if (i + 1 < pieces.size() && !piece.text.endsWith(u'\n')) {
        // Cut at the limit, unless a space in the last eighth came first.
        const QString last_eighth = QString::fromUtf8(content.toUtf8().right(kLinePieceBytes / 8));
        if (piece.text.endsWith(u' ')) {
          QVERIFY(size > qsizetype(kLinePieceBytes - kLinePieceBytes / 8));
        } else {
          QVERIFY(size > qsizetype(kLinePieceBytes) - 4);
          QVERIFY(!last_eighth.contains(u' '));
        }
      }
      // Every offset of the piece reads the piece, and the piece before and after it.
      for (const int offset : {piece.start, (piece.start + piece.end) / 2, piece.end - 1}) {
        QCOMPARE(AnswerOf(text, offset, QAccessible::LineBoundary, 0), piece);
        int start = -1;
        int end = -1;
        (void)text->attributes(offset, &start, &end);
        QCOMPARE(std::make_pair(start, end), std::make_pair(piece.start, piece.end));
        const Answer word = AnswerOf(text, offset, QAccessible::WordBoundary, 0);
        QVERIFY(word.start < 0 || (word.start >= piece.start && word.end <= piece.end));
        QCOMPARE(AnswerOf(text, offset, QAccessible::CharBoundary, 0),
                 model.Around(offset, QAccessible::CharBoundary, 0));
      }
      if (i > 0)
        QCOMPARE(AnswerOf(text, piece.start, QAccessible::LineBoundary, -1), pieces[i - 1]);
    }
    QVERIFY(pieces.size() > 2);
    QCOMPARE(joined, model.Text(0, count));

    // The component's end of the text, past the breaks of a line shown cut.
    const long end = shown.memo.Cuts().DisplayFromText(static_cast<long>(bytes.size()));
    shown.memo.SendScintilla(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(end));
    QCOMPARE(text->cursorPosition(), count);
  }

  // After a change in a long line whose pieces are known, the line reads in the pieces that a
  // memo given the changed text afresh finds, on either side of the change and in the lines
  // after it.
  void LongLinesReadAfreshAfterAChange_data() {
    QTest::addColumn<MemoAction>("change");
    const std::string words = LongLinesText().substr(0, LongLinesText().find('\r'));
    const long words_end = static_cast<long>(words.size());
    const long letters = static_cast<long>(LongLinesText().rfind('\n')) + 1;
    // The space after which the line's first piece ends.
    const long first_cut = static_cast<long>(words.rfind(' ', kLinePieceBytes - 1));
    QTest::newRow("a word at the start of the line") << InsertAt(0, "nuovo ");
    QTest::newRow("a letter in the middle") << InsertAt(18900, "x");
    QTest::newRow("an emoji in the middle") << InsertAt(18900, "\xf0\x9f\x98\x80");
    QTest::newRow("the space at the first piece's end removed") << RemoveAt(first_cut, 1);
    QTest::newRow("a space at the first piece's end added") << InsertAt(first_cut - 4, " ");
    QTest::newRow("a word removed across the first piece's end") << RemoveAt(first_cut - 4, 12);
    QTest::newRow("text at the end of the line, before its CR LF") << InsertAt(words_end, "fine");
    QTest::newRow("the last letters of the line removed") << RemoveAt(words_end - 6, 6);
    QTest::newRow("a line break in the middle") << InsertAt(18900, "\r\n");
    QTest::newRow("a lone CR in the middle") << InsertAt(18900, "\r");
    QTest::newRow("the line end removed: the line joins the next") << RemoveAt(words_end, 2);
    QTest::newRow("half of a CR LF removed") << RemoveAt(words_end, 1);
    QTest::newRow("a letter in a line of two-byte letters: every cut after it moves")
        << InsertAt(letters + 6000, "a");
    QTest::newRow("a two-byte letter removed there") << RemoveAt(letters + 6000, 2);
    QTest::newRow("two changes in the line before a question") << MemoAction([](TMemo& memo) {
      memo.SendScintilla(Sci::SCI_INSERTTEXT, 100UL, "ab");
      memo.SendScintilla(Sci::SCI_DELETERANGE, 30000UL, 8L);
    });
    QTest::newRow("a change in the line, then one in a line before it")
        << MemoAction([letters](TMemo& memo) {
             memo.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(letters + 10),
                                "\xc3\xa9");
             memo.SendScintilla(Sci::SCI_INSERTTEXT, 50UL, "\r\n");
           });
  }
  void LongLinesReadAfreshAfterAChange() {
    QFETCH(MemoAction, change);
    ShownMemo shown(LongLinesText(), true, false);
    QAccessibleTextInterface* text = TextOf(shown.memo);
    (void)PiecesRead(text);  // the memo knows the pieces of every line
    change(shown.memo);
    const std::string changed(shown.memo.Text());
    QVERIFY(changed != LongLinesText());
    ShownMemo fresh(changed, true, false);
    const std::vector<Answer> expected = PiecesRead(TextOf(fresh.memo));
    QCOMPARE(text->characterCount(), TextOf(fresh.memo)->characterCount());
    QCOMPARE(PiecesRead(text), expected);
    // Read from the end too, as a reader going back does.
    const Answer last = expected.back();
    QCOMPARE(AnswerOf(text, last.start, QAccessible::LineBoundary, -1),
             expected[expected.size() - 2]);
  }

  // After changes, every offset reads as in a memo given the changed text afresh: the memo
  // counts its characters in blocks and counts again only those a change touches, so the
  // changes here fall on the edges of the blocks of a text of several, where characters
  // cross an edge or change their length.
  void OffsetsFollowChangesAcrossBlocks_data() {
    QTest::addColumn<MemoAction>("change");
    constexpr long kBlock = kCharacterBlockBytes;
    const long length = static_cast<long>(BlocksText().size());
    const std::string emoji = "\xf0\x9f\x98\x80";
    QTest::newRow("a letter at a block's edge") << InsertAt(kBlock, "x");
    QTest::newRow("a word removed across a block's edge") << RemoveAt(kBlock - 5, 10);
    QTest::newRow("text removed across several blocks") << RemoveAt(kBlock - 100, 2 * kBlock + 200);
    QTest::newRow("an emoji across a block's edge") << InsertAt(kBlock - 1, emoji);
    QTest::newRow("a CR LF at a block's edge split by a letter") << InsertAt(2 * kBlock, "x");
    QTest::newRow("the CR of a CR LF at an edge removed") << RemoveAt(2 * kBlock - 1, 1);
    QTest::newRow("a lone lead byte before an edge completed to a character after it")
        << InsertAt(3 * kBlock, "\x82\xac");
    QTest::newRow("a lone lead byte before an edge removed") << RemoveAt(3 * kBlock - 1, 1);
    QTest::newRow("a lead byte that joins stray bytes on either side of an edge")
        << InsertAt(4 * kBlock - 1, "\xe2");
    QTest::newRow("a letter inside the emoji that crosses an edge")
        << InsertAt(5 * kBlock - 1, "x");
    QTest::newRow("the emoji across an edge removed") << RemoveAt(5 * kBlock - 2, 4);
    QTest::newRow("everything removed: the empty text") << RemoveAt(0, length);
    QTest::newRow("everything removed, then a letter typed") << MemoAction([length](TMemo& memo) {
      memo.SendScintilla(Sci::SCI_DELETERANGE, 0UL, length);
      memo.SendScintilla(Sci::SCI_INSERTTEXT, 0UL, "\xc3\xa9");
    });
    QTest::newRow("an emoji typed at the very end") << InsertAt(length, emoji);
    QTest::newRow("the last letter removed") << RemoveAt(length - 1, 1);
    QTest::newRow("a paste of three blocks in the middle of one")
        << InsertAt(kBlock + 7, BlocksText().substr(0, 3 * kBlock));
    QTest::newRow("letters typed one by one until the block splits") << MemoAction([](TMemo& memo) {
      for (long i = 0; i < kBlock / 100; ++i) {
        memo.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(kBlock + 10),
                           std::string(150, 'y').append("\xc3\xa8").c_str());
      }
    });
    QTest::newRow("two changes on either side of an edge before a question")
        << MemoAction([](TMemo& memo) {
             memo.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(kBlock + 2),
                                "\xc3\xa8");
             memo.SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(kBlock - 3), 4L);
           });
    QTest::newRow("a removal across blocks undone") << MemoAction([](TMemo& memo) {
      memo.SendScintilla(Sci::SCI_INSERTTEXT, 0UL, "x");
      memo.SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(kBlock / 2), 3 * kBlock);
      memo.SendScintilla(Sci::SCI_UNDO);
    });
  }
  void OffsetsFollowChangesAcrossBlocks() {
    QFETCH(MemoAction, change);
    ShownMemo shown(BlocksText(), true, false);
    QAccessibleTextInterface* text = TextOf(shown.memo);
    QVERIFY(text->characterCount() > 0);  // the memo counts its characters before the change
    change(shown.memo);
    const std::string changed(shown.memo.Text());
    QVERIFY(changed != BlocksText());
    ShownMemo fresh(changed, true, false);
    QAccessibleTextInterface* expected = TextOf(fresh.memo);
    const int count = expected->characterCount();
    QCOMPARE(text->characterCount(), count);
    QCOMPARE(text->text(0, -1), expected->text(0, -1));
    // Around each block's edge, in bytes and in characters, and every so often in between.
    std::vector<long> places;
    for (long edge = 0; edge <= static_cast<long>(changed.size()) + 8; edge += kCharacterBlockBytes)
      for (long near = edge - 8; near <= edge + 8; ++near) places.push_back(near);
    for (long place = 0; place < static_cast<long>(changed.size()); place += 97)
      places.push_back(place);
    for (const long place : places) {
      if (place < 0) continue;
      for (TMemo* memo : {&shown.memo, &fresh.memo})
        memo->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(place));
      QCOMPARE(text->cursorPosition(), expected->cursorPosition());
      if (place > count) continue;
      const int offset = static_cast<int>(place);
      QCOMPARE(text->text(offset, offset + 2), expected->text(offset, offset + 2));
      QCOMPARE(AnswerOf(text, offset, QAccessible::LineBoundary, 0),
               AnswerOf(expected, offset, QAccessible::LineBoundary, 0));
    }
  }

  // What a change sends: the text inserted or removed at its character offset, then the caret.
  // Qt's bridge gives each text's length in UTF-16 units: an emoji is one character, two units.
  void ChangesAreToldAsTheyHappen_data() {
    QTest::addColumn<std::string>("bytes");
    QTest::addColumn<int>("anchor");  // bytes
    QTest::addColumn<int>("caret");
    QTest::addColumn<MemoAction>("action");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QList<int>>("units");  // the length in UTF-16 units of each text sent
    QTest::addColumn<int>("text_changes");  // textChanged signals

    const auto type = [](const QString& text) {
      return MemoAction([text](TMemo& memo) { Key(memo, Qt::Key_X, Qt::NoModifier, text); });
    };
    const auto key = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
      return MemoAction([key, modifiers](TMemo& memo) { Key(memo, key, modifiers); });
    };
    QTest::newRow("a typed letter is echoed")
        << std::string("ab") << 2 << 2 << type("c") << QStringList{"insert 2 «c»", "caret 3"}
        << QList<int>{1} << 1;
    QTest::newRow("an emoji from the input method: one character, two UTF-16 units")
        << std::string("ab") << 2 << 2
        << MemoAction([](TMemo& memo) { Commit(memo, QStringLiteral("\U0001F600")); })
        << QStringList{"insert 2 «\U0001F600»", "caret 3"} << QList<int>{2} << 1;
    QTest::newRow("Backspace over a two-byte letter")
        << std::string("perch\xc3\xa9") << 7 << 7 << key(Qt::Key_Backspace)
        << QStringList{"remove 5 «é»", "caret 5"} << QList<int>{1} << 1;
    QTest::newRow("Backspace over an emoji")
        << std::string("a\xf0\x9f\x98\x80") << 5 << 5 << key(Qt::Key_Backspace)
        << QStringList{"remove 1 «\U0001F600»", "caret 1"} << QList<int>{2} << 1;
    QTest::newRow("Enter inserts CR LF")
        << std::string("ab") << 1 << 1 << key(Qt::Key_Return)
        << QStringList{"insert 1 «\\r\\n»", "caret 3"} << QList<int>{2} << 1;
    QTest::newRow("Delete at a line end removes CR LF; the caret stays")
        << std::string("a\r\nb") << 1 << 1 << key(Qt::Key_Delete)
        << QStringList{"remove 1 «\\r\\n»"} << QList<int>{2} << 1;
    QTest::newRow("a paste over a selection: removed, then inserted")
        << std::string("uno due") << 7 << 4 << MemoAction([](TMemo& memo) {
             QGuiApplication::clipboard()->setText(QStringLiteral("tr\u00e8"));
             Key(memo, Qt::Key_V, Qt::ControlModifier);
           })
        << QStringList{"remove 4 «due»", "insert 4 «trè»", "caret 7", "selection"}
        << QList<int>{3, 3} << 2;
    QTest::newRow("undo of typed letters: a removal for each")
        << std::string("ab") << 2 << 2 << MemoAction([](TMemo& memo) {
             for (const QString& letter : {QStringLiteral("x"), QStringLiteral("y")})
               Key(memo, Qt::Key_X, Qt::NoModifier, letter);
             told.clear();
             told_texts.clear();
             Key(memo, Qt::Key_Z, Qt::ControlModifier);
           })
        << QStringList{"remove 3 «y»", "remove 2 «x»", "caret 2"} << QList<int>{1, 1} << 4;
    QTest::newRow("a caret move alone")
        << std::string("uno due") << 0 << 0 << key(Qt::Key_Right, Qt::ControlModifier)
        << QStringList{"caret 4"} << QList<int>{} << 0;
    QTest::newRow("a new text (an open, a pass): the old removed, the new inserted")
        << std::string("vecchio") << 3 << 3
        << MemoAction([](TMemo& memo) { memo.SetText("nuovo"); })
        << QStringList{"remove 0 «vecchio»", "insert 0 «nuovo»", "caret 0"} << QList<int>{7, 5}
        << 1;
    QTest::newRow("a change a program makes is told once the event loop runs")
        << std::string("ab") << 0 << 0
        << MemoAction([](TMemo& memo) { memo.SendScintilla(Sci::SCI_INSERTTEXT, 1UL, "\xc3\xa8"); })
        << QStringList{"insert 1 «è»"} << QList<int>{1} << 1;
  }
  void ChangesAreToldAsTheyHappen() {
    QFETCH(std::string, bytes);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(MemoAction, action);
    QFETCH(QStringList, events);
    QFETCH(QList<int>, units);
    QFETCH(int, text_changes);
    ShownMemo shown(bytes);
    shown.memo.setFocus();
    shown.memo.SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
    QCoreApplication::processEvents();
    QSignalSpy changes(&shown.memo, &QsciScintilla::textChanged);
    told.clear();
    told_texts.clear();

    action(shown.memo);
    QCoreApplication::processEvents();

    QCOMPARE(told, events);
    QList<int> sent_units;
    for (const QString& text : told_texts) sent_units << int(text.size());
    QCOMPARE(sent_units, units);
    QCOMPARE(changes.count(), text_changes);
  }

  // A change bigger than a piece travels as its first piece, whatever its size.
  void BigChangesTravelAsTheirFirstPiece_data() {
    QTest::addColumn<MemoAction>("action");
    QTest::addColumn<QStringList>("kinds");
    const std::string big = TenMegabytesOfLines();
    QTest::newRow("a paste of 10 MB") << MemoAction([big](TMemo& memo) {
      QGuiApplication::clipboard()->setText(QString::fromStdString(big));
      Key(memo, Qt::Key_V, Qt::ControlModifier);
    }) << QStringList{"insert"};
    QTest::newRow("a cut of 10 MB") << MemoAction([big](TMemo& memo) {
      memo.SetText(big);
      told_texts.clear();
      told.clear();
      Key(memo, Qt::Key_A, Qt::ControlModifier);
      Key(memo, Qt::Key_X, Qt::ControlModifier);
    }) << QStringList{"remove"};
    QTest::newRow("a new text of 10 MB over one of 10 MB (an open, a pass)")
        << MemoAction([big](TMemo& memo) {
             memo.SetText(big);
             told_texts.clear();
             told.clear();
             memo.SetText(big + "!");
           })
        << QStringList{"remove", "insert"};
  }
  void BigChangesTravelAsTheirFirstPiece() {
    QFETCH(MemoAction, action);
    QFETCH(QStringList, kinds);
    ShownMemo shown("", true, false);
    const QString big = QString::fromStdString(TenMegabytesOfLines());

    action(shown.memo);
    QCoreApplication::processEvents();

    QStringList sent_kinds;
    for (const QString& event : told) {
      if (!event.startsWith(QStringLiteral("caret")) && event != QStringLiteral("selection"))
        sent_kinds << event.section(u' ', 0, 0);
    }
    QCOMPARE(sent_kinds, kinds);
    for (const QString& text : told_texts) {
      QVERIFY(big.startsWith(text));
      QVERIFY(text.toUtf8().size() <= qsizetype(kLinePieceBytes));
      QVERIFY(text.toUtf8().size() > qsizetype(kLinePieceBytes - kLinePieceBytes / 8));
    }
  }

  // The editable-text interface edits as typed or pasted text does.
  void EditingCallsFollowTheRulesOfTypedText_data() {
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<MemoAction>("edit");
    QTest::addColumn<std::string>("result");
    const std::string start = "perch\xc3\xa9 cos\xc3\xac";
    QTest::newRow("an insertion at an offset after a two-byte letter")
        << true << true
        << MemoAction([](TMemo& memo) { EditableTextOf(memo)->insertText(6, QStringLiteral("!")); })
        << std::string("perch\xc3\xa9! cos\xc3\xac");
    QTest::newRow("line breaks go in as CR LF") << true << true << MemoAction([](TMemo& memo) {
      EditableTextOf(memo)->insertText(0, QStringLiteral("1\n2\r3\r\n"));
    }) << "1\r\n2\r\n3\r\n" + start;
    QTest::newRow("a replacement of a two-byte letter")
        << true << true << MemoAction([](TMemo& memo) {
             EditableTextOf(memo)->replaceText(5, 6, QStringLiteral("e"));
           })
        << std::string("perche cos\xc3\xac");
    QTest::newRow("a deletion") << true << true << MemoAction([](TMemo& memo) {
      EditableTextOf(memo)->deleteText(0, 7);
    }) << std::string("cos\xc3\xac");
    QTest::newRow("an emoji") << true << true << MemoAction([](TMemo& memo) {
      EditableTextOf(memo)->insertText(11, QStringLiteral("\U0001F600"));
    }) << start + "\xf0\x9f\x98\x80";
    QTest::newRow("refused while the memo is disabled")
        << true << false
        << MemoAction([](TMemo& memo) { EditableTextOf(memo)->insertText(0, QStringLiteral("x")); })
        << start;
    QTest::newRow("a deletion refused while the memo is disabled")
        << true << false << MemoAction([](TMemo& memo) { EditableTextOf(memo)->deleteText(0, 3); })
        << start;
    QTest::newRow("a lone surrogate, as Qt's bridge cuts an emoji at one UTF-16 unit, is refused")
        << true << true << MemoAction([](TMemo& memo) {
             EditableTextOf(memo)->insertText(0, QString(QChar(0xD83D)));
           })
        << start;
    QTest::newRow("a character a single-byte set cannot hold is refused")
        << false << true << MemoAction([](TMemo& memo) {
             EditableTextOf(memo)->insertText(0, QStringLiteral("\u20ac"));
           })
        << start;
    QTest::newRow("Latin-1 letters in a single-byte set")
        << false << true << MemoAction([](TMemo& memo) {
             EditableTextOf(memo)->insertText(0, QStringLiteral("\u00e8"));
           })
        << "\xc3\xa8" + start;
  }
  void EditingCallsFollowTheRulesOfTypedText() {
    QFETCH(bool, utf8);
    QFETCH(bool, enabled);
    QFETCH(MemoAction, edit);
    QFETCH(std::string, result);
    const std::string start = utf8 ? "perch\xc3\xa9 cos\xc3\xac" : "perch\xe9 cos\xec";
    if (!utf8)
      result = QString::fromUtf8(result.data(), qsizetype(result.size())).toLatin1().toStdString();
    ShownMemo shown(start, utf8);
    shown.memo.setEnabled(enabled);

    edit(shown.memo);

    QCOMPARE(std::string(shown.memo.Text()), result);
    shown.memo.setEnabled(true);
    shown.memo.SendScintilla(Sci::SCI_UNDO);
    QCOMPARE(std::string(shown.memo.Text()), start);  // one step undoes it
  }

  // The component's own notices after a change would run its accessibility code; the memo
  // asks only for those before one, and QsciScintilla's textChanged still comes once a change.
  void TheComponentsNoticesAfterAChangeStayOff() {
    ShownMemo shown("ab");
    const long mask = shown.memo.SendScintilla(Sci::SCI_GETMODEVENTMASK);
    QCOMPARE(mask & (Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT), 0L);
    QSignalSpy changes(&shown.memo, &QsciScintilla::textChanged);
    QSignalSpy lines(&shown.memo, &QsciScintilla::linesChanged);
    Key(shown.memo, Qt::Key_Return);
    QCOMPARE(changes.count(), 1);  // before the event loop runs again
    QCOMPARE(lines.count(), 1);
    Key(shown.memo, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCOMPARE(changes.count(), 2);
    QCOMPARE(lines.count(), 1);
  }

  // Sentences by Unicode's rules, within the line.
  void SentencesReadWithinTheLine_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("the first") << 0 << 0 << "Uno. ";
    QTest::newRow("the second, from its middle") << 6 << 0 << "Due! ";
    QTest::newRow("the one after the first") << 0 << 1 << "Due! ";
    QTest::newRow("the one before the last") << 12 << -1 << "Due! ";
    QTest::newRow("the last of a line, with its line end") << 12 << 0 << "Tre?\r\n";
    QTest::newRow("after the last of a line: the next line's first") << 12 << 1 << "Quattro.";
    QTest::newRow("before the first of a line: the line before's last") << 16 << -1 << "Tre?\r\n";
  }
  void SentencesReadWithinTheLine() {
    QFETCH(int, offset);
    QFETCH(int, step);
    QFETCH(QString, sentence);
    ShownMemo shown("Uno. Due! Tre?\r\nQuattro.");
    QCOMPARE(AnswerOf(TextOf(shown.memo), offset, QAccessible::SentenceBoundary, step).text,
             sentence);
  }
};

}  // namespace mutatesto

int main(int argc, char* argv[]) {
  mutatesto::TApplication application(argc, argv);
  mutatesto::MemoTextTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "MemoTextTest.moc"
