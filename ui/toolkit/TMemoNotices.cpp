// SPDX-License-Identifier: GPL-3.0-or-later
// How the memo tells of its changes: QsciScintilla's signals and a screen reader's events.
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMimeData>
#include <algorithm>
#include <string>
#include <utility>

#include "Dialogs.h"
#include "LinePieceLimit.h"
#include "MemoDraft.h"
#include "MemoTextIndex.h"
#include "ProcessCharacterSet.h"
#include "TMemo.h"
#include "TextCodec.h"

namespace mutatesto {

namespace {

// Line breaks typed or pasted go in as the memo's CR LF.
std::string WithCrLf(const std::string& bytes) {
  std::string converted;
  converted.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      converted += "\r\n";
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      converted += bytes[i];
    }
  }
  return converted;
}

// Qt's AT-SPI bridge sends the event's text and gives its length as the string's length in
// UTF-16 units: a character beyond U+FFFF counts two, and the text of a change longer than a
// piece is cut to its first piece, so its length is the cut one. Offsets are characters.
void TellTextChange(QObject* memo, bool inserted, long offset, const QString& text) {
  if (inserted) {
    QAccessibleTextInsertEvent event(memo, static_cast<int>(offset), text);
    QAccessible::updateAccessibility(&event);
  } else {
    QAccessibleTextRemoveEvent event(memo, static_cast<int>(offset), text);
    QAccessible::updateAccessibility(&event);
  }
}

}  // namespace

MemoTextIndex& TMemo::CharacterIndex() {
  if (!index_) index_ = std::make_unique<MemoTextIndex>(*this, &cuts_);
  return *index_;
}

void TMemo::NoteChange(long position, int type, long length) {
  const bool insertion = (type & SC_MOD_BEFOREINSERT) != 0;
  if (!insertion && (type & SC_MOD_BEFOREDELETE) == 0) return;
  // The change before this one is made by now.
  CompletePendingChanges();
  PendingChange change;
  change.insertion = insertion;
  change.position = position;
  change.length = length;
  change.lines_before = SendScintilla(SCI_GETLINECOUNT);
  if (!insertion && QAccessible::isActive()) {
    // The text about to go is still there to read.
    MemoTextIndex& index = CharacterIndex();
    change.offset = index.OffsetAt(position);
    change.text = index.FirstPieceText(position, position + length);
    change.described = true;
  }
  if (index_) index_->Forget(position, insertion ? 0 : length, insertion ? length : 0);
  FollowCuts(position, type, length);
  text_changed_ = true;
  pending_.push_back(std::move(change));
  if (!tell_posted_) {
    // For a change that no event of the memo brought, such as a program's.
    tell_posted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          tell_posted_ = false;
          TellChanges();
        },
        Qt::QueuedConnection);
  }
}

void TMemo::FollowCuts(long position, int type, long length) {
  text_without_cuts_made_ = false;
  const bool insertion = (type & SC_MOD_BEFOREINSERT) != 0;
  // The component's undo history holds each insertion and deletion as it was made; an undo
  // makes its opposite and a redo makes it again, so the breaks that went with it come back.
  const std::vector<long>* breaks = nullptr;
  if ((type & SC_PERFORMED_UNDO) != 0) {
    if (cut_history_done_ > 0) breaks = &cut_history_[--cut_history_done_];
  } else if ((type & SC_PERFORMED_REDO) != 0) {
    if (cut_history_done_ < cut_history_.size()) breaks = &cut_history_[cut_history_done_++];
  } else {
    const long reach = insertion ? position + length : position;
    touched_from_ = touched_from_ < 0 ? position : std::min(touched_from_, position);
    touched_to_ = std::max(touched_to_, reach);
    std::vector<long> made =
        insertion ? std::exchange(inserting_breaks_, {}) : cuts_.Removed(position, length);
    if (insertion) cuts_.Inserted(position, length, made);
    if (SendScintilla(SCI_GETUNDOCOLLECTION) != 0) {
      cut_history_.resize(cut_history_done_);
      cut_history_.push_back(std::move(made));
      ++cut_history_done_;
    }
    return;
  }
  if (insertion) {
    cuts_.Inserted(position, length, breaks != nullptr ? *breaks : std::vector<long>{});
  } else {
    (void)cuts_.Removed(position, length);
  }
}

void TMemo::CompletePendingChanges() {
  for (PendingChange& change : pending_) {
    if (change.lines_after >= 0) continue;
    change.lines_after = SendScintilla(SCI_GETLINECOUNT);
    if (change.insertion && QAccessible::isActive()) {
      // QScintilla's notice before an insertion carries no text; it is in place now.
      MemoTextIndex& index = CharacterIndex();
      change.offset = index.OffsetAt(change.position);
      change.text = index.FirstPieceText(change.position, change.position + change.length);
      change.described = true;
    }
  }
}

void TMemo::TellChanges() {
  // Changes that no key brought (a drop, an input method) have their long lines cut here.
  CutLongDisplayLines();
  CompletePendingChanges();
  while (!pending_.empty()) {
    const PendingChange change = std::move(pending_.front());
    pending_.pop_front();
    // The break of a cut alone is no text.
    if (change.described && !change.text.isEmpty() && QAccessible::isActive()) {
      TellTextChange(this, change.insertion, change.offset, change.text);
    }
    // What QsciScintilla would have emitted on the component's notice after the change.
    emit textChanged();
    if (change.lines_after != change.lines_before) emit linesChanged();
  }
  TellCaret();
}

void TMemo::TellCaret() {
  if (!QAccessible::isActive()) return;
  const long caret = SendScintilla(SCI_GETCURRENTPOS);
  const long anchor = SendScintilla(SCI_GETANCHOR);
  if (!text_changed_ && caret == seen_caret_ && anchor == seen_anchor_) return;
  text_changed_ = false;
  seen_caret_ = caret;
  seen_anchor_ = anchor;
  MemoTextIndex& index = CharacterIndex();
  const long caret_offset = index.OffsetAt(caret);
  const long anchor_offset = anchor == caret ? caret_offset : index.OffsetAt(anchor);
  const bool selected = anchor_offset != caret_offset;
  const long start = selected ? std::min(anchor_offset, caret_offset) : -1;
  const long end = selected ? std::max(anchor_offset, caret_offset) : -1;
  if (caret_offset != told_caret_) {
    told_caret_ = caret_offset;
    QAccessibleTextCursorEvent event(this, static_cast<int>(caret_offset));
    QAccessible::updateAccessibility(&event);
  }
  if (start != told_selection_start_ || end != told_selection_end_) {
    told_selection_start_ = start;
    told_selection_end_ = end;
    QAccessibleTextSelectionEvent event(this, static_cast<int>(selected ? start : caret_offset),
                                        static_cast<int>(selected ? end : caret_offset));
    QAccessible::updateAccessibility(&event);
  }
}

void TMemo::TellReplacement(const QString& removed) {
  // The new text came in with the component's notices off, maybe into a document at the
  // address of one the index knew.
  if (index_) index_->ForgetAll();
  text_changed_ = true;
  if (QAccessible::isActive()) {
    // As for any change, at most the first piece of either text travels.
    if (!removed.isEmpty()) TellTextChange(this, false, 0, removed);
    const QString inserted = CharacterIndex().FirstPieceText(0, SendScintilla(SCI_GETLENGTH));
    if (!inserted.isEmpty()) TellTextChange(this, true, 0, inserted);
  }
  emit textChanged();
  // The caret's offset makes the memo count the new text's characters, and the pieces of the
  // caret's line are found if it is long: the first question a reader asks next is answered at
  // once.
  TellCaret();
  if (QAccessible::isActive()) (void)CharacterIndex().PieceAt(SendScintilla(SCI_GETCURRENTPOS));
}

bool TMemo::ReplaceAsTyped(long start, long end, const QString& text) {
  if (!isEnabled() || SendScintilla(SCI_GETREADONLY) != 0) return false;
  if (!CanEncodeText(text)) {
    MessageBeep(0);
    return false;
  }
  const std::string bytes = WithCrLf(EncodeText(text));
  EditInOneStep([&] {
    SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(start), end);
    SendScintilla(SCI_REPLACETARGET, static_cast<uintptr_t>(bytes.size()), bytes.data());
  });
  TellChanges();
  return true;
}

bool TMemo::PasteCut() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasText() || !isEnabled() || SendScintilla(SCI_GETREADONLY) != 0) {
    return false;
  }
  const std::string bytes = WithCrLf(EncodeText(data->text()));
  const long start = SendScintilla(SCI_GETSELECTIONSTART);
  const long end = SendScintilla(SCI_GETSELECTIONEND);
  // Into a line shown cut, a pasted line longer than a piece is cut too.
  const long first_line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
  const long last_line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(end));
  const long line_start =
      SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(first_line));
  const long line_end =
      SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(last_line));
  const bool in_cut_line =
      (line_start > 0 && cuts_.IsBreak(line_start - 1)) || cuts_.IsBreak(line_end);
  const std::size_t longer_than = in_cut_line ? kLinePieceBytes : kLongLineBytes;
  std::size_t longest = 0;
  for (std::size_t done = 0; done < bytes.size();) {
    const std::size_t line_feed = std::min(bytes.find_first_of("\r\n", done), bytes.size());
    longest = std::max(longest, line_feed - done);
    done = line_feed + 1;
  }
  if (longest <= longer_than) return false;
  std::string cut;
  std::vector<long> breaks;
  AppendCutText(bytes, longer_than,
                ProcessTextIsUtf8() ? MemoCoding::kUtf8 : MemoCoding::kSingleByte, cut, 0, breaks);
  ReplaceWithCut(start, end, cut, std::move(breaks));
  SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(start + static_cast<long>(cut.size())));
  TellChanges();
  return true;
}

void TMemo::MoveSelection(long anchor, long caret) {
  SendScintilla(SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
  TellChanges();
}

bool TMemo::event(QEvent* event) {
  const bool handled = QsciScintilla::event(event);
  TellChanges();
  return handled;
}

bool TMemo::viewportEvent(QEvent* event) {
  const bool handled = QsciScintilla::viewportEvent(event);
  // A taller or wider view shows more of the marks.
  if (event->type() == QEvent::Resize) marks_.PaintInView();
  TellChanges();
  return handled;
}

void TMemo::ReplaceWithCut(long start, long end, const std::string& cut, std::vector<long> breaks) {
  SendScintilla(SCI_BEGINUNDOACTION);
  SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(start), end);
  // Taken by the notice of the insertion, which puts the breaks into the table of cuts.
  inserting_breaks_ = std::move(breaks);
  SendScintilla(SCI_REPLACETARGET, static_cast<uintptr_t>(cut.size()), cut.data());
  inserting_breaks_.clear();
  SendScintilla(SCI_ENDUNDOACTION);
}

}  // namespace mutatesto
