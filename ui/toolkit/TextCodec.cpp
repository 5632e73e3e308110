// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextCodec.h"

#include <QStringDecoder>
#include <algorithm>

#include "ProcessCharacterSet.h"

namespace mutatesto {

// Outside UTF-8 the memo (QScintilla, code page 0) shows and types each byte as the
// Latin-1 character of that code; the grid does the same, so that a cell's bytes are the
// ones the user sees in the memo. Qt's "System" codec would be UTF-8 on every Unix.
QString DecodeText(std::string_view bytes) {
  const auto size = static_cast<qsizetype>(bytes.size());
  if (!ProcessTextIsUtf8()) return QString::fromLatin1(bytes.data(), size);
  // QString::fromUtf8 drops a U+FEFF that opens the bytes, taking it for a byte-order mark;
  // a text may start with one.
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
  return decoder.decode(QByteArrayView(bytes.data(), size));
}

std::string EncodeText(const QString& text) {
  const QByteArray bytes = ProcessTextIsUtf8() ? text.toUtf8() : text.toLatin1();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool CanEncodeText(QStringView text) {
  if (ProcessTextIsUtf8()) return text.isValidUtf16();
  return std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() <= 0xff; });
}

}  // namespace mutatesto
