// SPDX-License-Identifier: GPL-3.0-or-later
// The key bindings of the memo.
#include <Qsci/qsciscintillabase.h>

#include "TMemo.h"

namespace mutatesto {

namespace {

using Sci = QsciScintillaBase;

// One row of the key map: when the key goes down with exactly these modifiers, the component runs
// the command.
struct Binding {
  // Either an SCK_ code or a letter's character code, with letters given as capitals.
  int key;
  int modifiers;
  // A Scintilla message that needs no arguments, since a key binding carries nothing but the
  // message's number.
  int command;
};

// Modifiers are bit flags, so a row joins two of them with |.
constexpr int kNone = Sci::SCMOD_NORM;
constexpr int kShift = Sci::SCMOD_SHIFT;
constexpr int kCtrl = Sci::SCMOD_CTRL;
constexpr int kAlt = Sci::SCMOD_ALT;

// Modifiers must match exactly, so Shift+Backspace and Shift+Enter need rows of their own to act
// like the plain keys. A combination without a row runs no command from this map.
constexpr Binding kPlainTextKeys[] = {
    {Sci::SCK_LEFT, kNone, Sci::SCI_CHARLEFT},
    {Sci::SCK_LEFT, kShift, Sci::SCI_CHARLEFTEXTEND},
    {Sci::SCK_LEFT, kCtrl, Sci::SCI_WORDLEFT},
    {Sci::SCK_LEFT, kCtrl | kShift, Sci::SCI_WORDLEFTEXTEND},
    {Sci::SCK_RIGHT, kNone, Sci::SCI_CHARRIGHT},
    {Sci::SCK_RIGHT, kShift, Sci::SCI_CHARRIGHTEXTEND},
    {Sci::SCK_RIGHT, kCtrl, Sci::SCI_WORDRIGHT},
    {Sci::SCK_RIGHT, kCtrl | kShift, Sci::SCI_WORDRIGHTEXTEND},
    {Sci::SCK_UP, kNone, Sci::SCI_LINEUP},
    {Sci::SCK_UP, kShift, Sci::SCI_LINEUPEXTEND},
    {Sci::SCK_DOWN, kNone, Sci::SCI_LINEDOWN},
    {Sci::SCK_DOWN, kShift, Sci::SCI_LINEDOWNEXTEND},
    {Sci::SCK_HOME, kNone, Sci::SCI_HOME},
    {Sci::SCK_HOME, kShift, Sci::SCI_HOMEEXTEND},
    {Sci::SCK_HOME, kCtrl, Sci::SCI_DOCUMENTSTART},
    {Sci::SCK_HOME, kCtrl | kShift, Sci::SCI_DOCUMENTSTARTEXTEND},
    {Sci::SCK_END, kNone, Sci::SCI_LINEEND},
    {Sci::SCK_END, kShift, Sci::SCI_LINEENDEXTEND},
    {Sci::SCK_END, kCtrl, Sci::SCI_DOCUMENTEND},
    {Sci::SCK_END, kCtrl | kShift, Sci::SCI_DOCUMENTENDEXTEND},
    {Sci::SCK_PRIOR, kNone, Sci::SCI_PAGEUP},
    {Sci::SCK_PRIOR, kShift, Sci::SCI_PAGEUPEXTEND},
    {Sci::SCK_NEXT, kNone, Sci::SCI_PAGEDOWN},
    {Sci::SCK_NEXT, kShift, Sci::SCI_PAGEDOWNEXTEND},
    {Sci::SCK_DELETE, kNone, Sci::SCI_CLEAR},
    {Sci::SCK_DELETE, kShift, Sci::SCI_CUT},
    {Sci::SCK_DELETE, kCtrl, Sci::SCI_DELWORDRIGHT},
    {Sci::SCK_BACK, kNone, Sci::SCI_DELETEBACK},
    {Sci::SCK_BACK, kShift, Sci::SCI_DELETEBACK},
    {Sci::SCK_BACK, kCtrl, Sci::SCI_DELWORDLEFT},
    {Sci::SCK_BACK, kAlt, Sci::SCI_UNDO},
    {Sci::SCK_INSERT, kCtrl, Sci::SCI_COPY},
    {Sci::SCK_INSERT, kShift, Sci::SCI_PASTE},
    {Sci::SCK_RETURN, kNone, Sci::SCI_NEWLINE},
    {Sci::SCK_RETURN, kShift, Sci::SCI_NEWLINE},
    {Sci::SCK_ESCAPE, kNone, Sci::SCI_CANCEL},
    {'Z', kCtrl, Sci::SCI_UNDO},
    {'Y', kCtrl, Sci::SCI_REDO},
    {'X', kCtrl, Sci::SCI_CUT},
    {'C', kCtrl, Sci::SCI_COPY},
    {'V', kCtrl, Sci::SCI_PASTE},
    {'A', kCtrl, Sci::SCI_SELECTALL},
};

}  // namespace

// Empties the editor's key map and then fills it from the table. The clearing has to come first,
// as it would wipe the new bindings too; calling this again ends with the same map.
void BindPlainTextKeys(QsciScintillaBase& editor) {
  // Scintilla's own map has line duplication, case changes, zoom and more.
  editor.SendScintilla(Sci::SCI_CLEARALLCMDKEYS);
  for (const Binding& binding : kPlainTextKeys) {
    // Scintilla wants the key in the low 16 bits and the modifiers above them: Ctrl+Z is 0x5A | (2
    // << 16) = 0x2005A.
    const auto definition = static_cast<unsigned long>(binding.key | (binding.modifiers << 16));
    editor.SendScintilla(Sci::SCI_ASSIGNCMDKEY, definition, static_cast<long>(binding.command));
  }
}

}  // namespace mutatesto
