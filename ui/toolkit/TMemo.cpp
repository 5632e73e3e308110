// SPDX-License-Identifier: GPL-3.0-or-later
#include "TMemo.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <utility>

#include "Dialogs.h"
#include "Exceptions.h"
#include "LinePieceLimit.h"
#include "MemoDraft.h"
#include "MemoTextIndex.h"
#include "ProcessCharacterSet.h"
#include "TMemoAccessible.h"
#include "TextCodec.h"

namespace mutatesto {

namespace {

// Without SC_DOCUMENTOPTION_TEXT_LARGE the document keeps its positions in an int.
constexpr std::size_t kCapacity = std::numeric_limits<int>::max();

constexpr int kStyleText = 0;

// The text goes into the memo in pieces of about this size.
constexpr std::size_t kFillPiece = std::size_t{16} << 20;

// Where the piece of `text` that starts at `start` ends: just after the first LF from
// kFillPiece bytes on, or at the end of the text.
std::size_t PieceEnd(std::string_view text, std::size_t start) {
  if (text.size() - start <= kFillPiece) return text.size();
  const std::size_t line_break = text.find('\n', start + kFillPiece);
  return line_break == std::string_view::npos ? text.size() : line_break + 1;
}

// Whether the clipboard holds text that the memo's character set cannot hold; QScintilla
// would paste each such character as "?".
bool ClipboardTextIsUnencodable() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data != nullptr && data->hasText() && !CanEncodeText(data->text());
}

// The margin and the marker of the cue of a display line that goes on from a cut.
constexpr unsigned long kCueMargin = 1;
constexpr unsigned long kCueMarker = 1;

// Room left after a new text: Text() needs a byte for its terminating zero, and a full
// buffer would be copied whole to make it.
constexpr std::size_t kSpareBytes = 64;

}  // namespace

TMemo::TMemo(QWidget* parent) : QsciScintilla(parent) {
  void* document = NewDocument();
  if (document == nullptr) throw std::bad_alloc();
  ShowDocument(document);
  SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);
  const long margins = SendScintilla(SCI_GETMARGINS);
  for (long margin = 0; margin < margins; ++margin) {
    SendScintilla(SCI_SETMARGINWIDTHN, static_cast<unsigned long>(margin), 0L);
  }
  setWrapMode(WrapNone);
  setFolding(NoFoldStyle);
  SendScintilla(SCI_SETHSCROLLBAR, 1UL);
  SendScintilla(SCI_SETVSCROLLBAR, 1UL);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The width grows to the widest line drawn, so a long line can be scrolled to its end.
  SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1UL);
  // The layouts of the lines in view are kept from one paint to the next: a display line of a
  // line shown cut costs milliseconds to lay out, a screen of them tens.
  SendScintilla(SCI_SETLAYOUTCACHE, static_cast<unsigned long>(SC_CACHE_PAGE));
  SendScintilla(SCI_SETSCROLLWIDTH, 1UL);
  SendScintilla(SCI_HIDESELECTION, 1UL);
  BindPlainTextKeys(*this);
  ApplyFont();
  ApplyColours();
  // The cue of a display line that goes on from a cut: an arrow in a narrow margin, which
  // shows only while some line is shown cut.
  SendScintilla(SCI_SETMARGINTYPEN, kCueMargin, static_cast<long>(SC_MARGIN_SYMBOL));
  SendScintilla(SCI_SETMARGINMASKN, kCueMargin, static_cast<long>(1U << kCueMarker));
  SendScintilla(SCI_MARKERDEFINE, kCueMarker, static_cast<long>(SC_MARK_SHORTARROW));
  // Only the notices before a change: QScintilla passes the ones after it to its own
  // accessibility code (see the class comment).
  SendScintilla(SCI_SETMODEVENTMASK,
                static_cast<unsigned long>(SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE));
  connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
            NoteChange(position, type, length);
          });
  // Moves of the caret that no event of the memo brought, such as a program's; told after the
  // component is done, as it may be painting.
  connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this] {
    marks_.PaintInView();
    ShowCutCues();
    QMetaObject::invokeMethod(this, &TMemo::TellChanges, Qt::QueuedConnection);
  });
  // The marks belong to the text they were set on.
  connect(this, &QsciScintilla::textChanged, this, &TMemo::ClearMarks);
  InstallMemoAccessibility();
}

TMemo::~TMemo() = default;

void* TMemo::NewDocument() {
  // The default document keeps a style byte for every text byte; a lexer-less memo never
  // reads them.
  return reinterpret_cast<void*>(
      SendScintilla(SCI_CREATEDOCUMENT, 0UL, static_cast<long>(SC_DOCUMENTOPTION_STYLES_NONE)));
}

void TMemo::ShowDocument(void* document) {
  SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
  // Both belong to the document, so they are set on each new one.
  SendScintilla(SCI_SETEOLMODE, static_cast<unsigned long>(SC_EOL_CRLF));
  ApplyCodePage();
}

void TMemo::ApplyCodePage() {
  SendScintilla(SCI_SETCODEPAGE, static_cast<unsigned long>(ProcessTextIsUtf8() ? SC_CP_UTF8 : 0));
}

void TMemo::ApplyFont() {
  const QFont& font = this->font();
  // Scintilla takes sizes in points.
  const double points =
      font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / logicalDpiY();
  const QByteArray family = font.family().toUtf8();
  for (const int style : {kStyleText, static_cast<int>(STYLE_DEFAULT)}) {
    const auto which = static_cast<unsigned long>(style);
    SendScintilla(SCI_STYLESETFONT, which, family.constData());
    SendScintilla(SCI_STYLESETSIZEFRACTIONAL, which,
                  static_cast<long>(points * static_cast<int>(SC_FONT_SIZE_MULTIPLIER) + 0.5));
    SendScintilla(SCI_STYLESETBOLD, which, static_cast<long>(font.bold()));
    SendScintilla(SCI_STYLESETITALIC, which, static_cast<long>(font.italic()));
  }
}

void TMemo::ApplyColours() {
  const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
  setPaper(palette().color(group, QPalette::Base));
  setColor(palette().color(group, QPalette::Text));
  SendScintilla(SCI_SETCARETFORE, palette().color(QPalette::Active, QPalette::Text));
}

std::string_view TMemo::Text() const {
  const auto length = static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH));
  if (length == 0) return {};
  const auto* bytes = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
  if (cuts_.empty()) return {bytes, length};
  if (!text_without_cuts_made_) {
    text_without_cuts_.clear();
    text_without_cuts_.reserve(length - cuts_.size());
    cuts_.AppendText({bytes, length}, 0, text_without_cuts_);
    text_without_cuts_made_ = true;
  }
  return text_without_cuts_;
}

std::size_t TMemo::TextLength() const {
  return static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH)) - cuts_.size();
}

void TMemo::AppendTextBytes(std::size_t from, std::size_t to, std::string& out) const {
  if (from >= to) return;
  const long display_from = cuts_.DisplayFromText(static_cast<long>(from));
  const long display_to = cuts_.DisplayFromText(static_cast<long>(to));
  const long gap = SendScintilla(SCI_GETGAPPOSITION);
  for (const auto& [begin, end] : {std::pair{display_from, std::min(display_to, gap)},
                                   std::pair{std::max(display_from, gap), display_to}}) {
    if (end <= begin) continue;
    const long bytes =
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(begin), end - begin);
    cuts_.AppendText({reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(end - begin)},
                     begin, out);
  }
}

void TMemo::SetText(std::string_view text) {
  if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos) {
    text = text.substr(0, zero);
  }
  if (text.size() > kCapacity) throw EInvalidOperation(kTextExceedsMemoCapacity);
  // Text() may move the whole buffer; the length alone tells most texts apart.
  if (text.size() == static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH)) - cuts_.size() &&
      text == Text()) {
    return;
  }
  ReplaceAll(text);
}

MemoDraft TMemo::StartDraft(std::size_t size) {
  // Room too for the breaks of lines shown cut; a text can grow to what the memo holds, not
  // further.
  size = std::min(size + size / kLinePieceBytes, kCapacity - kSpareBytes);
  ILoader* loader = nullptr;
  try {
    // Room for `size` bytes and the spare ones, without a style byte for each.
    loader = reinterpret_cast<ILoader*>(
        SendScintilla(SCI_CREATELOADER, static_cast<unsigned long>(size + kSpareBytes),
                      static_cast<long>(SC_DOCUMENTOPTION_STYLES_NONE)));
  } catch (const std::bad_alloc&) {
    loader = nullptr;
  }
  if (loader == nullptr) throw EInvalidOperation(kTextExceedsMemoCapacity);
  return MemoDraft(loader, Text(),
                   ProcessTextIsUtf8() ? MemoCoding::kUtf8 : MemoCoding::kSingleByte);
}

void TMemo::TakeDraft(MemoDraft draft) {
  std::vector<long> breaks;
  void* document = draft.TakeDocument(breaks);
  if (document == nullptr) throw EInvalidOperation(kTextExceedsMemoCapacity);
  TellChanges();
  // What a screen reader hears went away: the old text's first piece.
  const QString removed = QAccessible::isActive()
                              ? CharacterIndex().FirstPieceText(0, SendScintilla(SCI_GETLENGTH))
                              : QString();
  // The old document goes with its last reference.
  ShowDocument(document);
  SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);
  SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
  SendScintilla(SCI_EMPTYUNDOBUFFER);
  cuts_.Clear();
  cuts_.Inserted(0, 0, breaks);
  cut_history_.clear();
  cut_history_done_ = 0;
  touched_from_ = touched_to_ = -1;
  text_without_cuts_made_ = false;
  text_without_cuts_.clear();
  SendScintilla(SCI_SETSCROLLWIDTH, 1UL);
  SendScintilla(SCI_SETEMPTYSELECTION, 0UL);
  SendScintilla(SCI_SETFIRSTVISIBLELINE, 0UL);
  SendScintilla(SCI_SETXOFFSET, 0UL);
  // QScintilla hears nothing of the change, which no view saw; its textChanged signal and a
  // screen reader learn of it here.
  TellReplacement(removed);
}

void TMemo::ReplaceAll(std::string_view text) {
  // The new text goes into a document of its own while the old one stays shown, and the
  // old one is given up only once the new one holds all of it: a text the memo cannot take
  // leaves the old one as it was.
  MemoDraft draft = StartDraft(text.size());
  bool held = true;
  BeginUpdate();
  // In pieces that end after a line break, so that the window can repaint between them when
  // this is part of long work.
  for (std::size_t done = 0; held && done < text.size();) {
    const std::size_t end = PieceEnd(text, done);
    held = draft.Append(text.substr(done, end - done));
    done = end;
    emit TextPieceAdded();
  }
  EndUpdate();
  if (!held) throw EInvalidOperation(kTextExceedsMemoCapacity);
  TakeDraft(std::move(draft));
}

void TMemo::SetMarks(std::vector<ChangedRange> ranges) { marks_.Set(std::move(ranges)); }

void TMemo::ClearMarks() { marks_.Clear(); }

void TMemo::SelectMark(bool forward) {
  const auto start =
      static_cast<std::uint64_t>(cuts_.TextFromDisplay(SendScintilla(SCI_GETSELECTIONSTART)));
  const auto end =
      static_cast<std::uint64_t>(cuts_.TextFromDisplay(SendScintilla(SCI_GETSELECTIONEND)));
  const std::optional<ChangedRange> mark = forward ? marks_.After(end) : marks_.Before(start);
  if (!mark) {
    MessageBeep(0);
    return;
  }
  // The caret goes to the end the search went towards, so the next key goes on from there.
  const long begin = cuts_.DisplayFromText(static_cast<long>(mark->begin));
  const long finish = cuts_.DisplayEndFromText(static_cast<long>(mark->end));
  const long anchor = forward ? begin : finish;
  const long caret = forward ? finish : begin;
  MoveSelection(anchor, caret);
  // As much of the mark as fits comes into view, its caret end first.
  SendScintilla(SCI_SCROLLRANGE, static_cast<unsigned long>(anchor), caret);
}

void TMemo::BeginUpdate() {
  if (update_depth_++ == 0) setUpdatesEnabled(false);
}

void TMemo::EndUpdate() {
  if (update_depth_ == 0 || --update_depth_ > 0) return;
  setUpdatesEnabled(true);
  viewport()->update();
}

void TMemo::changeEvent(QEvent* event) {
  QsciScintilla::changeEvent(event);
  switch (event->type()) {
    case QEvent::FontChange:
      ApplyFont();
      break;
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
      ApplyColours();
      break;
    case QEvent::LocaleChange:
      ApplyCodePage();
      break;
    default:
      break;
  }
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
  // QScintilla's own menu speaks English only.
  const bool selection = SendScintilla(SCI_GETSELECTIONEMPTY) == 0;
  QMenu menu(this);
  auto add = [&](const QString& caption, bool enabled, int command) {
    QAction* action = menu.addAction(caption, this, [this, command] {
      if (command == SCI_UNDO) {
        SendScintilla(command);
      } else {
        EditInOneStep([this, command] { SendScintilla(command); });
      }
    });
    action->setEnabled(enabled);
  };
  add(QStringLiteral("&Annulla"), SendScintilla(SCI_CANUNDO) != 0, SCI_UNDO);
  menu.addSeparator();
  add(QStringLiteral("&Taglia"), selection, SCI_CUT);
  add(QStringLiteral("&Copia"), selection, SCI_COPY);
  QAction* paste = menu.addAction(QStringLiteral("I&ncolla"), this, [this] {
    if (!RefusedPaste() && !PasteCut()) EditInOneStep([this] { SendScintilla(SCI_PASTE); });
  });
  paste->setEnabled(SendScintilla(SCI_CANPASTE) != 0);
  add(QStringLiteral("&Elimina"), selection, SCI_CLEAR);
  menu.addSeparator();
  add(QStringLiteral("Seleziona t&utto"), SendScintilla(SCI_GETLENGTH) > 0, SCI_SELECTALL);
  menu.exec(event->globalPos());
}

bool TMemo::RefusedPaste() {
  if (!ClipboardTextIsUnencodable()) return false;
  MessageBeep(0);
  return true;
}

void TMemo::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F3 &&
      (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::ShiftModifier)) {
    SelectMark(event->modifiers() == Qt::NoModifier);
    event->accept();
    return;
  }
  const bool paste = event->matches(QKeySequence::Paste) ||
                     (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier);
  const bool command =
      event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  // A character the text cannot hold is refused rather than stored as another one.
  if ((paste && RefusedPaste()) || (!command && !CanEncodeText(event->text()))) {
    if (!paste) MessageBeep(0);
    event->accept();
    return;
  }
  if (paste && PasteCut()) {
    event->accept();
    return;
  }
  if (MoveToTextLineEnd(*event)) {
    event->accept();
    return;
  }
  StepOverBreak(*event);
  // A key that makes a display line too long has it cut in the same step to undo, and one that
  // empties a piece of a line shown cut has the piece's break taken away in it.
  const bool deletes = ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) &&
                        (event->modifiers() & Qt::AltModifier) == 0) ||
                       event->matches(QKeySequence::Cut);
  const bool types = !command && !event->text().isEmpty();
  const bool over_selection = !cuts_.empty() && SendScintilla(SCI_GETSELECTIONEMPTY) == 0;
  // A line end typed next to a cut empties the piece between them.
  const long caret = SendScintilla(SCI_GETCURRENTPOS);
  const bool at_cut = cuts_.IsBreak(caret) || (caret > 0 && cuts_.IsBreak(caret - 1));
  const bool grouped = ((types || deletes) && (NearTheThreshold() || over_selection)) ||
                       (types && at_cut) || (paste && !cuts_.empty()) ||
                       (deletes && MayEmptyAPiece(event->modifiers() & Qt::ControlModifier));
  if (grouped) SendScintilla(SCI_BEGINUNDOACTION);
  // Scintilla types the letter of an unbound Ctrl or Alt combination; a text area does not.
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
    QKeyEvent command(event->type(), event->key(), event->modifiers(), QString(),
                      event->isAutoRepeat(), static_cast<quint16>(event->count()));
    QsciScintilla::keyPressEvent(&command);
    event->setAccepted(command.isAccepted());
  } else {
    QsciScintilla::keyPressEvent(event);
  }
  CutLongDisplayLines();
  if (grouped) SendScintilla(SCI_ENDUNDOACTION);
}

long TMemo::DisplayLineLimit(long start, long end) const {
  const bool piece = (start > 0 && cuts_.IsBreak(start - 1)) || cuts_.IsBreak(end);
  return static_cast<long>(piece ? kLongPieceBytes : kLongLineBytes);
}

bool TMemo::NearTheThreshold() const {
  const auto line_of = [this](long position) {
    return SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
  };
  const auto start_of = [this](long line) {
    return SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  };
  const auto end_of = [this](long line) {
    return SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
  };
  // The display lines that a key can join: those of the selection and the ones either side.
  const long first = std::max(0L, line_of(SendScintilla(SCI_GETSELECTIONSTART)) - 1);
  const long last = std::min(line_of(SendScintilla(SCI_GETSELECTIONEND)) + 1,
                             SendScintilla(SCI_GETLINECOUNT) - 1);
  long length = 0;
  for (long line = first; line <= last; ++line) {
    length += SendScintilla(SCI_LINELENGTH, static_cast<unsigned long>(line));
  }
  if (length + 16 > static_cast<long>(kLongLineBytes)) return true;
  // A piece of a line shown cut is cut again long before that: the caret's display line, and
  // what it becomes when a key joins it to the line before or after it across a line end of
  // the text.
  const long line = line_of(SendScintilla(SCI_GETCURRENTPOS));
  long from = start_of(line);
  long to = end_of(line);
  if (to - from + 16 > DisplayLineLimit(from, to)) return true;
  if (from > 0 && !cuts_.IsBreak(from - 1)) from = start_of(line - 1);
  if (line + 1 < SendScintilla(SCI_GETLINECOUNT) && !cuts_.IsBreak(to)) to = end_of(line + 1);
  return to - from + 16 > DisplayLineLimit(from, to);
}

bool TMemo::MayEmptyAPiece(bool by_words) const {
  if (cuts_.empty()) return false;
  // A word may be a whole piece.
  if (by_words) return true;
  const long caret = SendScintilla(SCI_GETCURRENTPOS);
  const auto line = static_cast<unsigned long>(
      SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret)));
  const long length =
      SendScintilla(SCI_GETLINEENDPOSITION, line) - SendScintilla(SCI_POSITIONFROMLINE, line);
  // A character takes at most four bytes.
  return length <= 4;
}

void TMemo::JoinEmptyPieces(long first, long last) {
  // A display line emptied between two breaks, or between a break and its text line's start or
  // end, would show an empty line that the text does not have: one of its breaks goes.
  for (long line = std::min(last, SendScintilla(SCI_GETLINECOUNT) - 1); line >= first; --line) {
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    if (start != end) continue;
    long gone = -1;
    if (cuts_.IsBreak(end)) {
      gone = end;
    } else if (start > 0 && cuts_.IsBreak(start - 1)) {
      gone = start - 1;
    }
    if (gone >= 0) SendScintilla(SCI_DELETERANGE, static_cast<unsigned long>(gone), 1L);
  }
}

void TMemo::CutLongDisplayLines() {
  if (touched_from_ < 0) return;
  const auto line_of = [this](long position) {
    return SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
  };
  long first = line_of(std::min(touched_from_, SendScintilla(SCI_GETLENGTH)));
  long last = line_of(std::min(touched_to_, SendScintilla(SCI_GETLENGTH)));
  if (!cuts_.empty()) JoinEmptyPieces(std::max(0L, first - 1), last + 1);
  first = std::max(0L, first - 1);
  last = std::min(last, SendScintilla(SCI_GETLINECOUNT) - 1);
  touched_from_ = touched_to_ = -1;
  const MemoCoding coding = ProcessTextIsUtf8() ? MemoCoding::kUtf8 : MemoCoding::kSingleByte;
  // From the last line back, so that the lines before keep their positions.
  for (long line = last; line >= first; --line) {
    const auto which = static_cast<unsigned long>(line);
    const long start = SendScintilla(SCI_POSITIONFROMLINE, which);
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, which);
    if (end - start <= DisplayLineLimit(start, end)) continue;
    const auto* bytes = reinterpret_cast<const char*>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
    const std::string_view content(bytes, static_cast<std::size_t>(end - start));
    std::string cut;
    std::vector<long> breaks;
    cut.append(content.substr(AppendPieces(content, 0, coding, cut, 0, breaks)));
    // The caret and the anchor stay at their characters.
    const long caret = cuts_.TextFromDisplay(SendScintilla(SCI_GETCURRENTPOS));
    const long anchor = cuts_.TextFromDisplay(SendScintilla(SCI_GETANCHOR));
    ReplaceWithCut(start, end, cut, std::move(breaks));
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(cuts_.DisplayFromText(anchor)),
                  cuts_.DisplayFromText(caret));
    touched_from_ = touched_to_ = -1;
  }
}

void TMemo::ShowCutCues() {
  const bool shown = !cuts_.empty();
  if (shown != cue_margin_shown_) {
    cue_margin_shown_ = shown;
    const QFontMetrics metrics(font());
    SendScintilla(SCI_SETMARGINWIDTHN, kCueMargin,
                  shown ? static_cast<long>(metrics.averageCharWidth()) + 4 : 0L);
  }
  // Only the lines in view carry the marker; it is set again as they come into view.
  for (const long line : cued_lines_) {
    SendScintilla(SCI_MARKERDELETE, static_cast<unsigned long>(line),
                  static_cast<long>(kCueMarker));
  }
  cued_lines_.clear();
  if (!shown) return;
  const long first = SendScintilla(SCI_GETFIRSTVISIBLELINE);
  const long last =
      std::min(first + SendScintilla(SCI_LINESONSCREEN) + 1, SendScintilla(SCI_GETLINECOUNT));
  for (long line = first; line < last; ++line) {
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    if (start > 0 && cuts_.IsBreak(start - 1)) {
      SendScintilla(SCI_MARKERADD, static_cast<unsigned long>(line), static_cast<long>(kCueMarker));
      cued_lines_.push_back(line);
    }
  }
}

bool TMemo::MoveToTextLineEnd(const QKeyEvent& event) {
  const bool home = event.key() == Qt::Key_Home;
  if (cuts_.empty() || (!home && event.key() != Qt::Key_End) ||
      (event.modifiers() & ~Qt::ShiftModifier) != 0) {
    return false;
  }
  // The first press goes to the end of the display line, as the component does; a second one,
  // from there, to the end of the text line that the display line is a piece of.
  const long caret = SendScintilla(SCI_GETCURRENTPOS);
  auto line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
  const auto start_of = [this](long of) {
    return SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(of));
  };
  const auto end_of = [this](long of) {
    return SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(of));
  };
  long target = 0;
  if (home) {
    if (caret != start_of(line) || caret == 0 || !cuts_.IsBreak(caret - 1)) return false;
    while (start_of(line) > 0 && cuts_.IsBreak(start_of(line) - 1)) --line;
    target = start_of(line);
  } else {
    if (caret != end_of(line) || !cuts_.IsBreak(caret)) return false;
    while (cuts_.IsBreak(end_of(line))) ++line;
    target = end_of(line);
  }
  if (event.modifiers() & Qt::ShiftModifier) {
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(SendScintilla(SCI_GETANCHOR)), target);
  } else {
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(target));
  }
  SendScintilla(SCI_CHOOSECARETX);
  return true;
}

void TMemo::StepOverBreak(const QKeyEvent& event) {
  if (cuts_.empty() || (event.modifiers() & ~(Qt::ShiftModifier | Qt::ControlModifier)) != 0) {
    return;
  }
  const bool arrow = event.key() == Qt::Key_Left || event.key() == Qt::Key_Right;
  const bool backward = event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Left;
  if (!arrow && !backward && event.key() != Qt::Key_Delete) return;
  const bool extends = arrow && (event.modifiers() & Qt::ShiftModifier) != 0;
  if (!extends && SendScintilla(SCI_GETSELECTIONEMPTY) == 0) return;
  // Both sides of a cut are one place in the text: Backspace, Delete and the arrows take or
  // pass the character on the other side, as they would if the line were shown whole.
  const long caret = SendScintilla(SCI_GETCURRENTPOS);
  long to = caret;
  if (backward) {
    while (to > 0 && cuts_.IsBreak(to - 1)) --to;
  } else {
    while (cuts_.IsBreak(to)) ++to;
  }
  if (to == caret) return;
  if (extends) {
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(SendScintilla(SCI_GETANCHOR)), to);
  } else {
    SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(to));
  }
}

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
  if (CanEncodeText(event->commitString())) {
    EditInOneStep([this, event] { QsciScintilla::inputMethodEvent(event); });
    return;
  }
  MessageBeep(0);
  QInputMethodEvent kept(event->preeditString(), event->attributes());
  QsciScintilla::inputMethodEvent(&kept);
}

void TMemo::dropEvent(QDropEvent* event) {
  if (event->mimeData()->hasText() && !CanEncodeText(event->mimeData()->text())) {
    MessageBeep(0);
    event->ignore();
    return;
  }
  EditInOneStep([this, event] { QsciScintilla::dropEvent(event); });
}

void TMemo::focusInEvent(QFocusEvent* event) {
  SendScintilla(SCI_HIDESELECTION, 0UL);
  QsciScintilla::focusInEvent(event);
}

void TMemo::focusOutEvent(QFocusEvent* event) {
  // The selection shows only while the memo has the focus.
  SendScintilla(SCI_HIDESELECTION, 1UL);
  QsciScintilla::focusOutEvent(event);
}

QMimeData* TMemo::toMimeData(const QByteArray& text, bool rectangular) const {
  const long start = SendScintilla(SCI_GETSELECTIONSTART);
  const long end = SendScintilla(SCI_GETSELECTIONEND);
  // Both a copy and a drag take the selection.
  if (cuts_.empty() || rectangular || end - start != text.size()) {
    return QsciScintilla::toMimeData(text, rectangular);
  }
  std::string bytes;
  cuts_.AppendText({text.constData(), static_cast<std::size_t>(text.size())}, start, bytes);
  return QsciScintilla::toMimeData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                   rectangular);
}

bool TMemo::focusNextPrevChild(bool next) {
  // QScintilla keeps Tab for itself; here it moves the focus like in any other control.
  return QWidget::focusNextPrevChild(next);
}

}  // namespace mutatesto
