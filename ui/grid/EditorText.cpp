// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditorText.h"

#include "TextCodec.h"

namespace mutatesto {

QString CellToEditorText(std::string_view bytes) {
  // QPlainTextEdit::setPlainText turns CR LF, CR and LF alike into one block break.
  return DecodeText(bytes);
}

std::string EditorTextToCell(const QString& raw_text) {
  QString text;
  text.reserve(raw_text.size());
  for (const QChar ch : raw_text) {
    if (ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator) {
      text += u"\r\n";
    } else if (ch != QChar::Null) {
      text += ch;
    }
  }
  return EncodeText(text);
}

}  // namespace mutatesto
