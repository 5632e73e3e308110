// SPDX-License-Identifier: GPL-3.0-or-later
// The memo's very long lines, shown cut into display lines: what it holds, copies and undoes
// after the keys a user presses, against a plain byte string.
#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "CharacterSet.h"
#include "LinePieceLimit.h"
#include "MemoLineCuts.h"
#include "ProcessCharacterSet.h"
#include "SentKeys.h"
#include "TApplication.h"
#include "TMemo.h"

namespace mutatesto {
namespace {

using Sci = QsciScintillaBase;

void Key(TMemo& memo, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const QString& text = QString()) {
  SendKey(memo, key, modifiers, text);
}

// Characters of one to four bytes, and spaces for the cuts to fall after.
const char* const kCharacters[] = {"a", "b", " ", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};

std::string RandomCharacters(std::mt19937& random, std::size_t bytes) {
  std::string text;
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kCharacters) - 1);
  while (text.size() < bytes) text += kCharacters[pick(random)];
  return text;
}

// Lines short and long (past the threshold), with CR LF between them.
std::string RandomDocument(std::mt19937& random) {
  std::string text;
  const int lines = std::uniform_int_distribution<int>(1, 4)(random);
  for (int line = 0; line < lines; ++line) {
    if (line > 0) text += "\r\n";
    const bool long_line = line == 0 || std::uniform_int_distribution<int>(0, 1)(random) == 1;
    const std::size_t size = long_line ? std::uniform_int_distribution<std::size_t>(
                                             kLongLineBytes + 1, kLongLineBytes + 30000)(random)
                                       : std::uniform_int_distribution<std::size_t>(0, 80)(random);
    text += RandomCharacters(random, size);
  }
  return text;
}

bool Continues(unsigned char byte) { return (byte & 0xc0) == 0x80; }

// A position at a character of `text`, never between CR and LF.
long RandomPosition(std::mt19937& random, const std::string& text) {
  auto at = std::uniform_int_distribution<std::size_t>(0, text.size())(random);
  while (at > 0 && at < text.size() && Continues(static_cast<unsigned char>(text[at]))) --at;
  if (at > 0 && at < text.size() && text[at - 1] == '\r' && text[at] == '\n') --at;
  return static_cast<long>(at);
}

// The bytes of the character before or after `at`, CR LF being one.
std::size_t CharacterBefore(const std::string& text, std::size_t at) {
  if (at >= 2 && text.compare(at - 2, 2, "\r\n") == 0) return 2;
  std::size_t length = 1;
  while (length < at && Continues(static_cast<unsigned char>(text[at - length]))) ++length;
  return length;
}
std::size_t CharacterAfter(const std::string& text, std::size_t at) {
  if (text.compare(at, 2, "\r\n") == 0) return 2;
  std::size_t length = 1;
  while (at + length < text.size() && Continues(static_cast<unsigned char>(text[at + length]))) {
    ++length;
  }
  return length;
}

}  // namespace

class MemoLongLinesTest final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetProcessCharacterSet(CharacterSet::Utf8()); }

  // A text taken in pieces of any size is cut as it is when taken whole: only its lines longer
  // than the threshold, whatever their line ends (CR LF split between pieces, lone CR, lone
  // LF), each into display lines of at most a piece, and it reads back byte for byte.
  void TheLoaderCutsAlikeWhereverItsPiecesEnd() {
    std::mt19937 random(29);
    const std::string lines[] = {
        std::string(kLongLineBytes, 'x'),  // at the threshold: not cut
        RandomCharacters(random, kLongLineBytes + 1),
        RandomCharacters(random, 3 * kLongLineBytes),
        std::string(kLongLineBytes + 5000, '\xe9'),  // single bytes outside UTF-8
        "breve",
        ""};
    const char* const ends[] = {"\r\n", "\r", "\n"};
    for (int document = 0; document < 8; ++document) {
      std::string text;
      for (int line = 0; line < 6; ++line) {
        text += lines[std::uniform_int_distribution<std::size_t>(0, std::size(lines) - 1)(random)];
        text += ends[std::uniform_int_distribution<std::size_t>(0, std::size(ends) - 1)(random)];
      }
      text += lines[document % 3];
      TMemo whole;
      whole.SetText(text);
      TMemo pieces;
      MemoDraft draft = pieces.StartDraft(text.size());
      for (std::size_t done = 0; done < text.size();) {
        const std::size_t size =
            std::min(text.size() - done,
                     std::uniform_int_distribution<std::size_t>(1, kLongLineBytes + 9000)(random));
        QVERIFY(draft.Append(std::string_view(text).substr(done, size)));
        done += size;
      }
      pieces.TakeDraft(std::move(draft));
      QVERIFY(std::string(whole.Text()) == text);
      QVERIFY(std::string(pieces.Text()) == text);
      QCOMPARE(pieces.Cuts().size(), whole.Cuts().size());
      for (std::size_t i = 0; i < whole.Cuts().size(); ++i) {
        QCOMPARE(pieces.Cuts().Break(i), whole.Cuts().Break(i));
      }
      // Display lines: those of a cut line hold at most a piece, the others are the text's.
      const long count = whole.SendScintilla(Sci::SCI_GETLINECOUNT);
      long cut_lines = 0;
      for (long line = 0; line < count; ++line) {
        const auto which = static_cast<unsigned long>(line);
        const long start = whole.SendScintilla(Sci::SCI_POSITIONFROMLINE, which);
        const long end = whole.SendScintilla(Sci::SCI_GETLINEENDPOSITION, which);
        const bool cut =
            (start > 0 && whole.Cuts().IsBreak(start - 1)) || whole.Cuts().IsBreak(end);
        if (cut) {
          ++cut_lines;
          QVERIFY(end - start <= static_cast<long>(kLinePieceBytes));
        } else {
          QVERIFY(end - start <= static_cast<long>(kLongLineBytes));
        }
      }
      QVERIFY(whole.Cuts().empty() || cut_lines > static_cast<long>(whole.Cuts().size()));
    }
  }

  // A line that typing or pasting makes longer than the threshold is cut, in the same step to
  // undo as the key that made it so.
  void ALineGrownPastTheThresholdIsCut() {
    TMemo memo;
    memo.resize(400, 200);
    memo.show();
    std::mt19937 random(30);
    const std::string line = RandomCharacters(random, kLongLineBytes - 2);
    const std::string text = "prima\r\n" + line + "\r\nultima";
    memo.SetText(text);
    QVERIFY(memo.Cuts().empty());
    const long end = static_cast<long>(text.size() - 8);
    memo.SendScintilla(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(end));
    for (int typed = 0; typed < 3; ++typed)
      Key(memo, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    std::string typed = text;
    typed.insert(static_cast<std::size_t>(end), "xxx");
    QVERIFY(std::string(memo.Text()) == typed);
    QVERIFY(memo.Cuts().size() >= 16);
    const long lines = memo.SendScintilla(Sci::SCI_GETLINECOUNT);
    for (long display = 0; display < lines; ++display) {
      QVERIFY(memo.SendScintilla(Sci::SCI_LINELENGTH, static_cast<unsigned long>(display)) <=
              static_cast<long>(kLinePieceBytes) + 2);
    }
    // The caret stays after the last letter typed.
    QCOMPARE(memo.Cuts().TextFromDisplay(memo.SendScintilla(Sci::SCI_GETCURRENTPOS)), end + 3);
    // One undo takes back the last letter and its cuts (near the threshold, each key is a step
    // of its own).
    Key(memo, Qt::Key_Z, Qt::ControlModifier);
    std::string two = text;
    two.insert(static_cast<std::size_t>(end), "xx");
    QVERIFY(std::string(memo.Text()) == two);
    QVERIFY(memo.Cuts().empty());
    Key(memo, Qt::Key_Z, Qt::ControlModifier);
    Key(memo, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(std::string(memo.Text()) == text);
    for (int redo = 0; redo < 3; ++redo) Key(memo, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(std::string(memo.Text()) == typed);
    QVERIFY(memo.Cuts().size() >= 16);
    // A paste that makes a short line long.
    QApplication::clipboard()->setText(QString::fromStdString(std::string(40000, 'p')));
    memo.SendScintilla(Sci::SCI_SETEMPTYSELECTION, 3UL);
    Key(memo, Qt::Key_V, Qt::ControlModifier);
    Key(memo, Qt::Key_V, Qt::ControlModifier);
    typed.insert(3, std::string(80000, 'p'));
    QVERIFY(std::string(memo.Text()) == typed);
    QVERIFY(memo.SendScintilla(Sci::SCI_LINELENGTH, 0UL) <= static_cast<long>(kLinePieceBytes) + 2);
  }

  // A piece of a line shown cut that pastes make longer than kLongPieceBytes is cut again, in
  // the same step to undo as the paste.
  void APieceGrownTooLongIsCutAgain() {
    TMemo memo;
    memo.resize(400, 200);
    memo.show();
    std::mt19937 random(34);
    const std::string text = RandomCharacters(random, kLongLineBytes + 9000);
    memo.SetText(text);
    const MemoLineCuts& cuts = memo.Cuts();
    const std::size_t breaks = cuts.size();
    const long at = cuts.Cut(1) + 1;
    const std::string pasted(kLinePieceBytes - 10, 'p');
    QApplication::clipboard()->setText(QString::fromStdString(pasted));
    std::vector<std::string> steps{text};
    for (int paste = 0; paste < 2; ++paste) {
      memo.SendScintilla(Sci::SCI_SETEMPTYSELECTION,
                         static_cast<unsigned long>(cuts.DisplayFromText(at)));
      Key(memo, Qt::Key_V, Qt::ControlModifier);
      steps.push_back(std::string(steps.back()).insert(static_cast<std::size_t>(at), pasted));
      QVERIFY(std::string(memo.Text()) == steps.back());
    }
    QCOMPARE(cuts.size(), breaks + 2);
    const long lines = memo.SendScintilla(Sci::SCI_GETLINECOUNT);
    for (long line = 0; line < lines; ++line) {
      QVERIFY(memo.SendScintilla(Sci::SCI_LINELENGTH, static_cast<unsigned long>(line)) <=
              static_cast<long>(kLinePieceBytes) + 1);
    }
    // The caret stays after the text pasted.
    QCOMPARE(cuts.TextFromDisplay(memo.SendScintilla(Sci::SCI_GETCURRENTPOS)),
             at + static_cast<long>(pasted.size()));
    Key(memo, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(std::string(memo.Text()) == steps[1]);
    QCOMPARE(cuts.size(), breaks);
    Key(memo, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(std::string(memo.Text()) == steps[0]);
    Key(memo, Qt::Key_Y, Qt::ControlModifier);
    Key(memo, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(std::string(memo.Text()) == steps[2]);
    QCOMPARE(cuts.size(), breaks + 2);
  }

  // Delete at the end of a line shown cut joins the next line to its last piece; past
  // kLongPieceBytes the piece is cut again, in the same step to undo as the key.
  void ALineJoinedToAPieceIsCutInTheSameStep() {
    TMemo memo;
    memo.resize(400, 200);
    memo.show();
    std::mt19937 random(35);
    const std::string long_line = RandomCharacters(random, kLongLineBytes + 9000);
    const std::string text = long_line + "\r\n" + std::string(kLongPieceBytes, 'n');
    memo.SetText(text);
    const MemoLineCuts& cuts = memo.Cuts();
    const std::size_t breaks = cuts.size();
    memo.SendScintilla(
        Sci::SCI_SETEMPTYSELECTION,
        static_cast<unsigned long>(cuts.DisplayEndFromText(static_cast<long>(long_line.size()))));
    Key(memo, Qt::Key_Delete);
    std::string joined = text;
    joined.erase(long_line.size(), 2);
    QVERIFY(std::string(memo.Text()) == joined);
    QVERIFY(cuts.size() > breaks);
    Key(memo, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(std::string(memo.Text()) == text);
    QCOMPARE(cuts.size(), breaks);
  }

  // Enter on either side of a cut ends the text line there: no empty display line is left
  // between the break and the new line end, and one undo takes the line end back.
  void EnterAtACutLeavesNoEmptyLine() {
    for (const bool before_break : {false, true}) {
      TMemo memo;
      memo.resize(400, 200);
      memo.show();
      std::mt19937 random(36);
      const std::string text = RandomCharacters(random, kLongLineBytes + 9000);
      memo.SetText(text);
      const MemoLineCuts& cuts = memo.Cuts();
      const long lines = memo.SendScintilla(Sci::SCI_GETLINECOUNT);
      const long at = cuts.Cut(2);
      memo.SendScintilla(Sci::SCI_SETEMPTYSELECTION,
                         static_cast<unsigned long>(before_break ? cuts.DisplayEndFromText(at)
                                                                 : cuts.DisplayFromText(at)));
      Key(memo, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      QVERIFY(std::string(memo.Text()) ==
              std::string(text).insert(static_cast<std::size_t>(at), "\r\n"));
      QCOMPARE(memo.SendScintilla(Sci::SCI_GETLINECOUNT), lines);
      QCOMPARE(cuts.TextFromDisplay(memo.SendScintilla(Sci::SCI_GETCURRENTPOS)), at + 2);
      Key(memo, Qt::Key_Z, Qt::ControlModifier);
      QVERIFY(std::string(memo.Text()) == text);
      QCOMPARE(memo.SendScintilla(Sci::SCI_GETLINECOUNT), lines);
    }
  }

  // A long line dropped from another program goes in cut, in one step to undo.
  void ALongLineDroppedIsCut() {
    TMemo memo;
    memo.resize(400, 200);
    memo.show();
    const std::string text = "prima\r\nultima";
    memo.SetText(text);
    std::mt19937 random(33);
    const std::string dropped = RandomCharacters(random, kLongLineBytes + 5000);
    QMimeData data;
    data.setText(QString::fromStdString(dropped));
    // At the start of the first line.
    const QPoint at(2, 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo.viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo.viewport(), &drop);
    QVERIFY(std::string(memo.Text()) == dropped + text);
    QVERIFY(!memo.Cuts().empty());
    QVERIFY(memo.SendScintilla(Sci::SCI_LINELENGTH, 0UL) <= static_cast<long>(kLinePieceBytes) + 2);
    Key(memo, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(std::string(memo.Text()) == text);
    QVERIFY(memo.Cuts().empty());
  }

  // Each display line in view that goes on from a cut shows an arrow in a margin that the memo
  // has only while some line is shown cut.
  void DisplayLinesAfterACutCarryACue() {
    TMemo memo;
    memo.resize(400, 300);
    memo.show();
    std::mt19937 random(27);
    memo.SetText("prima\r\n" + RandomCharacters(random, kLongLineBytes + 1));
    QCoreApplication::processEvents();
    memo.viewport()->repaint();
    QCoreApplication::processEvents();
    QVERIFY(memo.SendScintilla(Sci::SCI_GETMARGINWIDTHN, 1UL) > 0);
    const auto cued = [&](long line) {
      return (memo.SendScintilla(Sci::SCI_MARKERGET, static_cast<unsigned long>(line)) & 2) != 0;
    };
    QVERIFY(!cued(0));
    QVERIFY(!cued(1));
    QVERIFY(cued(2));
    QVERIFY(cued(3));
    memo.SetText("prima\r\nseconda\r\n");
    QCoreApplication::processEvents();
    memo.viewport()->repaint();
    QCoreApplication::processEvents();
    QCOMPARE(memo.SendScintilla(Sci::SCI_GETMARGINWIDTHN, 1UL), 0L);
    QVERIFY(!cued(1));
  }

  // Home and End go to the ends of the display line, and pressed again there to the ends of
  // the text line that the display line is a piece of; with Shift they select.
  void HomeAndEndReachTheDisplayLineThenTheTextLine() {
    TMemo memo;
    memo.resize(400, 200);
    memo.show();
    std::mt19937 random(26);
    const std::string line = RandomCharacters(random, kLongLineBytes + 20000);
    const std::string text = "prima\r\n" + line + "\r\nultima";
    memo.SetText(text);
    const MemoLineCuts& cuts = memo.Cuts();
    QVERIFY(cuts.size() > 4);
    const long line_start = 7;
    const long line_end = line_start + static_cast<long>(line.size());
    // In the third piece of the long line.
    const long piece_start = cuts.Cut(1);
    const long piece_end = cuts.Cut(2);
    const long inside = piece_start + 10;
    const auto caret = [&] {
      return cuts.TextFromDisplay(memo.SendScintilla(Sci::SCI_GETCURRENTPOS));
    };
    const auto anchor = [&] {
      return cuts.TextFromDisplay(memo.SendScintilla(Sci::SCI_GETANCHOR));
    };
    const auto place = [&](long at) {
      memo.SendScintilla(Sci::SCI_SETEMPTYSELECTION,
                         static_cast<unsigned long>(cuts.DisplayFromText(at)));
    };
    place(inside);
    Key(memo, Qt::Key_Home);
    QCOMPARE(caret(), piece_start);
    Key(memo, Qt::Key_Home);
    QCOMPARE(caret(), line_start);
    Key(memo, Qt::Key_Home);
    QCOMPARE(caret(), line_start);
    place(inside);
    Key(memo, Qt::Key_End);
    QCOMPARE(caret(), piece_end);
    Key(memo, Qt::Key_End);
    QCOMPARE(caret(), line_end);
    Key(memo, Qt::Key_End);
    QCOMPARE(caret(), line_end);
    place(inside);
    Key(memo, Qt::Key_End, Qt::ShiftModifier);
    Key(memo, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(std::make_pair(anchor(), caret()), std::make_pair(inside, line_end));
    Key(memo, Qt::Key_Home, Qt::ShiftModifier);
    Key(memo, Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(std::make_pair(anchor(), caret()), std::make_pair(inside, line_start));
    // A line that is not cut: the component's own Home and End.
    memo.SendScintilla(Sci::SCI_SETEMPTYSELECTION, 2UL);
    Key(memo, Qt::Key_End);
    QCOMPARE(caret(), 5L);
    Key(memo, Qt::Key_End);
    QCOMPARE(caret(), 5L);
  }

  // Left and Right move by one character of the text across a cut, with Shift too: the places
  // before and after a break are one place in the text.
  void ArrowsCrossACutInOnePress() {
    TMemo memo;
    memo.resize(400, 200);
    memo.show();
    std::mt19937 random(31);
    const std::string text = "prima\r\n" + RandomCharacters(random, kLongLineBytes + 9000);
    memo.SetText(text);
    const MemoLineCuts& cuts = memo.Cuts();
    QVERIFY(cuts.size() > 4);
    const auto caret = [&] {
      return cuts.TextFromDisplay(memo.SendScintilla(Sci::SCI_GETCURRENTPOS));
    };
    const auto anchor = [&] {
      return cuts.TextFromDisplay(memo.SendScintilla(Sci::SCI_GETANCHOR));
    };
    for (const std::size_t cut : {std::size_t{0}, std::size_t{3}}) {
      const auto at = static_cast<std::size_t>(cuts.Cut(cut));
      // Two characters either side of the cut, as the text has them.
      const std::size_t before = at - CharacterBefore(text, at);
      const std::size_t start = before - CharacterBefore(text, before);
      const std::size_t after = at + CharacterAfter(text, at);
      const std::size_t end = after + CharacterAfter(text, after);
      const std::vector<long> places{static_cast<long>(start), static_cast<long>(before),
                                     static_cast<long>(at), static_cast<long>(after),
                                     static_cast<long>(end)};
      for (const bool shift : {false, true}) {
        const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
        memo.SendScintilla(Sci::SCI_SETEMPTYSELECTION,
                           static_cast<unsigned long>(cuts.DisplayFromText(places.front())));
        for (std::size_t press = 1; press < places.size(); ++press) {
          Key(memo, Qt::Key_Right, modifiers);
          QCOMPARE(caret(), places[press]);
          QCOMPARE(anchor(), shift ? places.front() : places[press]);
        }
        memo.SendScintilla(Sci::SCI_SETEMPTYSELECTION,
                           static_cast<unsigned long>(cuts.DisplayFromText(places.back())));
        for (std::size_t press = places.size() - 1; press-- > 0;) {
          Key(memo, Qt::Key_Left, modifiers);
          QCOMPARE(caret(), places[press]);
          QCOMPARE(anchor(), shift ? places.back() : places[press]);
        }
      }
    }
  }

  // A piece of a line shown cut that an edit empties leaves no empty display line, and one undo
  // brings it back with its break.
  void AnEmptiedPieceLeavesNoEmptyLine_data() {
    QTest::addColumn<int>("piece");      // of the long line, from 0; -1 the last
    QTest::addColumn<bool>("oneByOne");  // all but one character selected and deleted first
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("a middle piece, Delete") << 2 << false << int(Qt::Key_Delete) << 0;
    QTest::newRow("the first piece, Backspace") << 0 << false << int(Qt::Key_Backspace) << 0;
    QTest::newRow("the last piece, Ctrl+X")
        << -1 << false << int(Qt::Key_X) << int(Qt::ControlModifier);
    QTest::newRow("a middle piece's last character, Backspace")
        << 2 << true << int(Qt::Key_Backspace) << 0;
    QTest::newRow("the first piece's last character, Delete")
        << 0 << true << int(Qt::Key_Delete) << 0;
    QTest::newRow("the last piece's last character, Backspace")
        << -1 << true << int(Qt::Key_Backspace) << 0;
  }
  void AnEmptiedPieceLeavesNoEmptyLine() {
    QFETCH(int, piece);
    QFETCH(bool, oneByOne);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    TMemo memo;
    memo.resize(400, 200);
    memo.show();
    std::mt19937 random(32);
    const std::string text =
        "prima\r\n" + RandomCharacters(random, kLongLineBytes + 9000) + "\r\nultima";
    memo.SetText(text);
    const MemoLineCuts& cuts = memo.Cuts();
    const long lines = memo.SendScintilla(Sci::SCI_GETLINECOUNT);
    const std::size_t pieces = cuts.size() + 1;
    const auto which = static_cast<std::size_t>(piece < 0 ? static_cast<int>(pieces) - 1 : piece);
    const auto from = static_cast<std::size_t>(which == 0 ? 7 : cuts.Cut(which - 1));
    const std::size_t to =
        which + 1 == pieces ? text.size() - 8 : static_cast<std::size_t>(cuts.Cut(which));
    std::string expected = text;
    expected.erase(from, to - from);
    const auto select = [&](std::size_t first, std::size_t last) {
      memo.SendScintilla(Sci::SCI_SETSEL,
                         static_cast<unsigned long>(cuts.DisplayFromText(static_cast<long>(first))),
                         cuts.DisplayEndFromText(static_cast<long>(last)));
    };
    std::string one_left = text;
    if (oneByOne) {
      // One character of the piece is left, its last for Backspace, its first for Delete, with
      // the caret on the side that the key takes it from.
      const bool back = key == Qt::Key_Backspace;
      const std::size_t kept_from = back ? to - CharacterBefore(text, to) : from;
      const std::size_t kept_to = back ? to : from + CharacterAfter(text, from);
      for (const auto& [first, last] : {std::pair{kept_to, to}, std::pair{from, kept_from}}) {
        if (first == last) continue;
        select(first, last);
        Key(memo, Qt::Key_Delete);
      }
      one_left.erase(kept_to, to - kept_to);
      one_left.erase(from, kept_from - from);
      QVERIFY(std::string(memo.Text()) == one_left);
      const auto kept_end = static_cast<long>(from + kept_to - kept_from);
      memo.SendScintilla(
          Sci::SCI_SETEMPTYSELECTION,
          static_cast<unsigned long>(back ? cuts.DisplayEndFromText(kept_end)
                                          : cuts.DisplayFromText(static_cast<long>(from))));
    } else {
      select(from, to);
    }
    Key(memo, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(std::string(memo.Text()) == expected);
    QCOMPARE(memo.SendScintilla(Sci::SCI_GETLINECOUNT), lines - 1);
    for (long line = 0; line < lines - 1; ++line) {
      QVERIFY(memo.SendScintilla(Sci::SCI_LINELENGTH, static_cast<unsigned long>(line)) > 2);
    }
    QCOMPARE(cuts.TextFromDisplay(memo.SendScintilla(Sci::SCI_GETCURRENTPOS)),
             static_cast<long>(from));
    Key(memo, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(std::string(memo.Text()) == one_left);
    QCOMPARE(memo.SendScintilla(Sci::SCI_GETLINECOUNT), lines);
    Key(memo, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(std::string(memo.Text()) == expected);
    QCOMPARE(memo.SendScintilla(Sci::SCI_GETLINECOUNT), lines - 1);
  }

  // Random edits by the keys, on either side of a cut, across cuts, and undone and redone, go
  // into the memo and into a plain byte string alike; after each one the memo holds the string
  // and shows its long lines cut, each break where the memo's table of cuts has it.
  void EditsAcrossTheCutsKeepEveryByte() {
    std::mt19937 random(2828);
    for (int document = 0; document < 10; ++document) {
      TMemo memo;
      memo.resize(400, 200);
      memo.show();
      std::string text = RandomDocument(random);
      memo.SetText(text);
      QCOMPARE(std::string(memo.Text()), text);
      QVERIFY(!memo.Cuts().empty());
      std::vector<std::string> history{text};
      std::size_t done = 0;
      const auto changed = [&](std::string after) {
        history.resize(done + 1);
        history.push_back(std::move(after));
        text = history[++done];
      };
      for (int step = 0; step < 120; ++step) {
        // Half of the edits at a cut.
        long at = RandomPosition(random, text);
        if (!memo.Cuts().empty() && std::uniform_int_distribution<int>(0, 1)(random) == 1) {
          at = memo.Cuts().Cut(
              std::uniform_int_distribution<std::size_t>(0, memo.Cuts().size() - 1)(random));
        }
        // On either side of a cut at `at`.
        const bool before_break = std::uniform_int_distribution<int>(0, 1)(random) == 1;
        const long display =
            before_break ? memo.Cuts().DisplayEndFromText(at) : memo.Cuts().DisplayFromText(at);
        const int kind = std::uniform_int_distribution<int>(0, 11)(random);
        QString what;
        // One step of the memo's undo history each.
        memo.SendScintilla(Sci::SCI_BEGINUNDOACTION);
        if (kind == 0) {
          memo.SendScintilla(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(display));
          Key(memo, Qt::Key_E, Qt::NoModifier, QStringLiteral("\u00e8"));
          changed(std::string(text).insert(static_cast<std::size_t>(at), "\xc3\xa8"));
          what = QStringLiteral("type at %1").arg(at);
        } else if (kind == 1 && at > 0) {
          memo.SendScintilla(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(display));
          Key(memo, Qt::Key_Backspace);
          const std::size_t length = CharacterBefore(text, static_cast<std::size_t>(at));
          changed(std::string(text).erase(static_cast<std::size_t>(at) - length, length));
          what = QStringLiteral("Backspace at %1").arg(at);
        } else if (kind == 2 && at < static_cast<long>(text.size())) {
          memo.SendScintilla(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(display));
          Key(memo, Qt::Key_Delete);
          const std::size_t length = CharacterAfter(text, static_cast<std::size_t>(at));
          changed(std::string(text).erase(static_cast<std::size_t>(at), length));
          what = QStringLiteral("Delete at %1").arg(at);
        } else if ((kind == 3 || kind == 4) && !text.empty()) {
          // A selection across cuts, deleted or cut to the clipboard.
          // Over a few cuts at most, so that the long lines stay long.
          long end = std::clamp(at + std::uniform_int_distribution<long>(-9000, 9000)(random), 0L,
                                static_cast<long>(text.size()));
          while (end > 0 && end < static_cast<long>(text.size()) &&
                 (Continues(static_cast<unsigned char>(text[static_cast<std::size_t>(end)])) ||
                  text.compare(static_cast<std::size_t>(end) - 1, 2, "\r\n") == 0)) {
            --end;
          }
          if (end == at) end = at == 0 ? static_cast<long>(CharacterAfter(text, 0)) : 0;
          const long first = std::min(at, end);
          const long last = std::max(at, end);
          memo.SendScintilla(Sci::SCI_SETSEL,
                             static_cast<unsigned long>(memo.Cuts().DisplayFromText(first)),
                             memo.Cuts().DisplayEndFromText(last));
          if (kind == 3) {
            Key(memo, Qt::Key_Delete);
          } else {
            Key(memo, Qt::Key_X, Qt::ControlModifier);
          }
          const std::string removed =
              text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first));
          if (kind == 4 && !removed.empty()) {
            QCOMPARE(QApplication::clipboard()->text().toStdString(), removed);
          }
          if (!removed.empty()) {
            changed(std::string(text).erase(static_cast<std::size_t>(first), removed.size()));
          }
          what =
              QStringLiteral("%1 %2..%3").arg(kind == 3 ? "Delete" : "Ctrl+X").arg(first).arg(last);
        } else if (kind == 5) {
          const std::string pasted =
              RandomCharacters(random, 40) + "\r\n" + RandomCharacters(random, 30);
          QApplication::clipboard()->setText(QString::fromStdString(pasted));
          memo.SendScintilla(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(display));
          Key(memo, Qt::Key_V, Qt::ControlModifier);
          changed(std::string(text).insert(static_cast<std::size_t>(at), pasted));
          what = QStringLiteral("paste at %1").arg(at);
        } else if (kind == 8) {
          // A line past the threshold, or past a piece when pasted into a long line.
          const std::string pasted =
              RandomCharacters(random, std::uniform_int_distribution<std::size_t>(
                                           kLinePieceBytes + 1, kLongLineBytes + 9000)(random));
          QApplication::clipboard()->setText(QString::fromStdString(pasted));
          memo.SendScintilla(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(display));
          Key(memo, Qt::Key_V, Qt::ControlModifier);
          changed(std::string(text).insert(static_cast<std::size_t>(at), pasted));
          what = QStringLiteral("paste of %1 bytes at %2").arg(pasted.size()).arg(at);
        } else if (kind == 9 && !memo.Cuts().empty()) {
          // The whole display line before or after the cut at `at` deleted.
          const long line =
              memo.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(display));
          const long line_start =
              memo.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
          const long line_end =
              memo.SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
          const long first = memo.Cuts().TextFromDisplay(line_start);
          const long last = memo.Cuts().TextFromDisplay(line_end);
          memo.SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(line_start), line_end);
          Key(memo, Qt::Key_Backspace);
          if (last > first) {
            changed(std::string(text).erase(static_cast<std::size_t>(first),
                                            static_cast<std::size_t>(last - first)));
          }
          what = QStringLiteral("display line %1..%2 deleted").arg(first).arg(last);
        } else if (kind == 10) {
          // Less than a piece, which may make the piece it goes into too long.
          const std::string pasted = RandomCharacters(
              random, std::uniform_int_distribution<std::size_t>(1000, kLinePieceBytes)(random));
          QApplication::clipboard()->setText(QString::fromStdString(pasted));
          memo.SendScintilla(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(display));
          Key(memo, Qt::Key_V, Qt::ControlModifier);
          changed(std::string(text).insert(static_cast<std::size_t>(at), pasted));
          what = QStringLiteral("paste of %1 bytes at %2").arg(pasted.size()).arg(at);
        } else if (kind == 11) {
          memo.SendScintilla(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(display));
          Key(memo, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
          changed(std::string(text).insert(static_cast<std::size_t>(at), "\r\n"));
          what = QStringLiteral("Enter at %1").arg(at);
        } else if (kind == 6 && done > 0) {
          memo.SendScintilla(Sci::SCI_ENDUNDOACTION);
          Key(memo, Qt::Key_Z, Qt::ControlModifier);
          memo.SendScintilla(Sci::SCI_BEGINUNDOACTION);
          text = history[--done];
          what = QStringLiteral("undo");
        } else if (kind == 7 && done + 1 < history.size()) {
          memo.SendScintilla(Sci::SCI_ENDUNDOACTION);
          Key(memo, Qt::Key_Y, Qt::ControlModifier);
          memo.SendScintilla(Sci::SCI_BEGINUNDOACTION);
          text = history[++done];
          what = QStringLiteral("redo");
        }
        memo.SendScintilla(Sci::SCI_ENDUNDOACTION);
        const QByteArray context =
            QStringLiteral("document %1, step %2: %3").arg(document).arg(step).arg(what).toUtf8();
        QVERIFY2(std::string(memo.Text()) == text, context.constData());
        const MemoLineCuts& cuts = memo.Cuts();
        for (std::size_t i = 0; i < cuts.size(); ++i) {
          QVERIFY2(memo.SendScintilla(Sci::SCI_GETCHARAT,
                                      static_cast<unsigned long>(cuts.Break(i))) == '\n',
                   context.constData());
        }
        // No display line is long: the long lines are cut, pasted ones too. None next to a
        // cut is empty.
        const long display_lines = memo.SendScintilla(Sci::SCI_GETLINECOUNT);
        for (long line = 0; line < display_lines; ++line) {
          const auto which = static_cast<unsigned long>(line);
          QVERIFY2(
              memo.SendScintilla(Sci::SCI_LINELENGTH, which) <= static_cast<long>(kLongLineBytes),
              context.constData());
          const long start = memo.SendScintilla(Sci::SCI_POSITIONFROMLINE, which);
          const long end = memo.SendScintilla(Sci::SCI_GETLINEENDPOSITION, which);
          const bool piece = (start > 0 && cuts.IsBreak(start - 1)) || cuts.IsBreak(end);
          QVERIFY2(!piece || (start != end && end - start <= static_cast<long>(kLongPieceBytes)),
                   context.constData());
        }
        QCOMPARE(memo.SendScintilla(Sci::SCI_GETLENGTH),
                 static_cast<long>(text.size() + cuts.size()));
      }
    }
  }
};

}  // namespace mutatesto

int main(int argc, char* argv[]) {
  mutatesto::TApplication application(argc, argv);
  mutatesto::MemoLongLinesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "MemoLongLinesTest.moc"
