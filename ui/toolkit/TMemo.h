// SPDX-License-Identifier: GPL-3.0-or-later
// The multi-line text area that holds the document text, byte for byte.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QString>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "KeyRoles.h"
#include "MemoDraft.h"
#include "MemoLineCuts.h"
#include "MemoMarks.h"

namespace mutatesto {

class MemoTextIndex;

// A plain text area on QScintilla: no margins, no lexer, no folding, no line wrap, both
// scroll bars, the window font. The text is bytes in the program's character set (UTF-8
// code page in a UTF-8 locale, single bytes otherwise) and is read and written only as
// bytes, so a load and a save keep every byte. Enter inserts CR LF; Tab and Shift+Tab move
// the focus. Enter, Esc and typed letters are the memo's own, never the window's.
//
// A line longer than kLongLineBytes is shown cut into display lines of about kLinePieceBytes
// (see MemoLineCuts): the component would lay out the whole of a line to show any part of it.
// The cuts exist only in the component; Text(), the clipboard and a drag give the text without
// them, and the memo keeps them in step with every change, undo and redo.
//
// A screen reader reads it through TMemoAccessible. QScintilla's own accessibility code runs
// on every insertion and deletion the component reports and counts characters from the start
// of the text, so the memo asks the component only for its notices before a change and tells
// everyone itself once the change is made: QsciScintilla's textChanged (once a change, as
// before), and, while a screen reader listens, the text inserted or removed, the caret moved
// and the selection changed.
class TMemo final : public QsciScintilla, public KeyRoles {
  Q_OBJECT
 public:
  explicit TMemo(QWidget* parent = nullptr);
  ~TMemo() override;

  // The bytes the memo holds, without the cuts of its long lines; valid until the text next
  // changes.
  [[nodiscard]] std::string_view Text() const;
  // The length of Text(), counted without making it.
  [[nodiscard]] std::size_t TextLength() const;
  // Appends bytes [from, to) of Text() to `out` without making Text() and without moving the
  // component's gap, where the typing goes on: asked for bytes across it, the component would
  // first move all the bytes between, and move them back at the next key.
  void AppendTextBytes(std::size_t from, std::size_t to, std::string& out) const;
  // Where the memo shows its long lines cut (display positions are the component's).
  [[nodiscard]] const MemoLineCuts& Cuts() const { return cuts_; }
  // Takes the text up to its first zero byte. Nothing happens when it equals the current
  // text; otherwise it goes in with repainting suspended (TextPieceAdded between its pieces)
  // and the memo repaints once, however it ends; afterwards the caret is at the start, the
  // first line in view and there is nothing to undo. Throws EInvalidOperation ("Text
  // exceeds memo capacity") when the memo cannot hold it; the memo then keeps its text,
  // caret and scroll position.
  void SetText(std::string_view text);
  // An empty new text for the memo, with room for `size` bytes (at most what the memo can
  // hold); it grows past them as needed. It is compared with the memo's text as it is now,
  // which must stay so until the draft is taken or dropped. Throws EInvalidOperation ("Text exceeds
  // memo capacity") when there is no memory for it.
  [[nodiscard]] MemoDraft StartDraft(std::size_t size);
  // Shows the text of `draft` in place of the memo's, as SetText does with a text that
  // differs. Throws EInvalidOperation ("Text exceeds memo capacity") when an Append to the
  // draft failed; the memo then keeps its text, caret and scroll position.
  void TakeDraft(MemoDraft draft);
  // Repainting is suspended from the first BeginUpdate to the last EndUpdate, which repaints
  // once.
  void BeginUpdate();
  void EndUpdate();

  [[nodiscard]] bool WantsReturn() const override { return true; }
  [[nodiscard]] bool WantsEscape() const override { return true; }
  [[nodiscard]] bool WantsTypedText() const override { return true; }

  // The character offsets of the text, made the first time they are asked for.
  [[nodiscard]] MemoTextIndex& CharacterIndex();
  // Replaces bytes [start, end) (at characters) with `text` the way typed or pasted text goes
  // in: nothing happens while the memo is disabled or read-only, and the memo beeps and changes
  // nothing when `text` holds a character it cannot hold; line breaks become CR LF; one step
  // to undo. True when the text went in.
  bool ReplaceAsTyped(long start, long end, const QString& text);
  // Selects from byte `anchor` to byte `caret`, shows the caret and tells a screen reader.
  void MoveSelection(long anchor, long caret);

  // Marks `ranges` of the text (in text positions, sorted, none touching the next) with the
  // indicator MemoMarks::kIndicator, painted over what is in view as it scrolls. F3 and Shift+F3
  // select the next and the previous mark. Any change of the text takes the marks away.
  void SetMarks(std::vector<ChangedRange> ranges);
  void ClearMarks();
  [[nodiscard]] const MemoMarks& Marks() const { return marks_; }

 signals:
  // Emitted by SetText after each piece of a new text goes in (16 MiB or so), with the
  // memo's updates off and its text not yet settled: a chance for the rest of the window to
  // repaint during a long fill.
  void TextPieceAdded();

 protected:
  void changeEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  // The text copied or dragged: the selection's, without the cuts.
  [[nodiscard]] QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override;
  // After each event of the memo or its view, the changes it made are told (see TMemo).
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  // QScintilla's QString text replaces bytes it cannot decode; use Text() and SetText().
  using QsciScintilla::setText;
  using QsciScintilla::text;

  // A new, empty document without style bytes, or null when there is no memory for one.
  [[nodiscard]] void* NewDocument();
  void ShowDocument(void* document);
  void ApplyCodePage();
  void ApplyFont();
  void ApplyColours();
  void ReplaceAll(std::string_view text);
  // Pastes the clipboard's text with its long lines cut, when it has a line that the memo
  // shows cut; false (nothing done) otherwise, for the component's own paste.
  bool PasteCut();
  // Replaces display bytes [start, end) with `cut`, whose breaks stand at `breaks` from
  // `start`, as one step to undo.
  void ReplaceWithCut(long start, long end, const std::string& cut, std::vector<long> breaks);
  // Beeps and returns true when the clipboard holds a character the text cannot hold.
  [[nodiscard]] bool RefusedPaste();
  // How long display line [start, end) may grow before it is cut: kLongPieceBytes for a piece
  // of a line shown cut, kLongLineBytes for any other.
  [[nodiscard]] long DisplayLineLimit(long start, long end) const;
  // Whether a key could make a display line longer than its limit.
  [[nodiscard]] bool NearTheThreshold() const;
  // Whether deleting a character or a word (`by_words`) at the caret may leave a display line
  // empty.
  [[nodiscard]] bool MayEmptyAPiece(bool by_words) const;
  // Takes away a break next to each empty display line from `first` to `last`.
  void JoinEmptyPieces(long first, long last);
  // Joins the display lines that the changes since the last call emptied to their neighbours,
  // and cuts those they left longer than their limit, each in one step to undo.
  void CutLongDisplayLines();
  // Makes `edit` and the cuts it calls for one step to undo.
  template <typename Edit>
  void EditInOneStep(Edit edit) {
    SendScintilla(SCI_BEGINUNDOACTION);
    edit();
    CutLongDisplayLines();
    SendScintilla(SCI_ENDUNDOACTION);
  }
  // Marks each display line in view that goes on from a cut, in a margin shown while there
  // are cuts.
  void ShowCutCues();
  // Home or End (with Shift or not) pressed at the start or end of a display line that a cut
  // starts or ends: goes to the start or end of the text line. False for any other key.
  bool MoveToTextLineEnd(const QKeyEvent& event);
  // Before Backspace, Delete, Left or Right next to a cut, puts the caret on the cut's other
  // side.
  void StepOverBreak(const QKeyEvent& event);
  // Selects the first mark after the selection (forward) or the last before it, or beeps.
  void SelectMark(bool forward);

  // A change the component is about to make or has made, not yet told.
  struct PendingChange {
    bool insertion = false;
    long position = 0;
    long length = 0;
    long lines_before = 0;
    long lines_after = -1;
    bool described = false;  // offset and text known (for a screen reader)
    long offset = 0;
    QString text;  // its first piece
  };
  // The component's notice before an insertion or a deletion.
  void NoteChange(long position, int type, long length);
  // Reads what the pending changes did, now that they are made.
  void CompletePendingChanges();
  // Tells of the pending changes and of where the caret and the selection are now.
  void TellChanges();
  void TellCaret();
  // Tells that the whole text was replaced, `removed` being the first piece of the old one.
  void TellReplacement(const QString& removed);

  // Keeps the cuts in step with a change the component is about to make.
  void FollowCuts(long position, int type, long length);

  int update_depth_ = 0;
  // The breaks among the bytes of each action in the component's undo history, as offsets from
  // the action's position, and how many of the actions are done (the rest can be redone).
  std::vector<std::vector<long>> cut_history_;
  std::size_t cut_history_done_ = 0;
  // The breaks among the bytes the memo itself is about to insert.
  std::vector<long> inserting_breaks_;
  // The display positions that the changes since the last CutLongDisplayLines touched (-1: none).
  long touched_from_ = -1;
  long touched_to_ = -1;
  bool cue_margin_shown_ = false;
  std::vector<long> cued_lines_;
  // The text without the cuts, made when first asked for after a change.
  mutable std::string text_without_cuts_;
  mutable bool text_without_cuts_made_ = false;
  MemoLineCuts cuts_;
  MemoMarks marks_{*this, cuts_};
  std::unique_ptr<MemoTextIndex> index_;
  std::deque<PendingChange> pending_;
  bool tell_posted_ = false;
  // What the caret and selection events last told, and the positions they were made from.
  bool text_changed_ = true;
  long seen_caret_ = -1;
  long seen_anchor_ = -1;
  long told_caret_ = -1;
  long told_selection_start_ = -1;
  long told_selection_end_ = -1;
};

// Gives the memo the key bindings of a plain text area (caret moves, selection, Delete,
// Backspace, Enter, clipboard, undo and select all) and nothing else.
void BindPlainTextKeys(QsciScintillaBase& editor);

}  // namespace mutatesto
