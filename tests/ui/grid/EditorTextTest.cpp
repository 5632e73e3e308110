// SPDX-License-Identifier: GPL-3.0-or-later
// Conversion between cell bytes and the cell editor's text.
#include <QtTest>

#include "EditorText.h"

namespace mutatesto {

// Calls the two conversion functions directly, without a grid or widget, and expects UTF-8 as the
// character set in both directions.
class EditorTextTest final : public QObject {
  Q_OBJECT

 private slots:
  void EditorTextBecomesCellBytes_data();
  void EditorTextBecomesCellBytes();
  void CellBytesDecodeInTheCharacterSet();
};

void EditorTextTest::EditorTextBecomesCellBytes_data() {
  QTest::addColumn<QString>("raw");
  QTest::addColumn<QByteArray>("bytes");

  // U+2029 is how a Qt text document marks a paragraph end in its raw text, so three characters
  // become the four bytes 61 0D 0A 62.
  QTest::newRow("a paragraph break becomes CR LF")
      << QStringLiteral("a\u2029b") << QByteArray("a\r\nb");
  QTest::newRow("a line separator becomes CR LF")
      << QStringLiteral("a\u2028b") << QByteArray("a\r\nb");
  QTest::newRow("a non-breaking space stays one (UTF-8 C2 A0)")
      << QStringLiteral("\u00a0") << QByteArray("\xc2\xa0");
  QTest::newRow("spaces and tabs stay as typed")
      << QStringLiteral(" \t a ") << QByteArray(" \t a ");
  QTest::newRow("zero characters are dropped")
      << (QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << QByteArray("ab");
  QTest::newRow("empty stays empty") << QString() << QByteArray();
}

void EditorTextTest::EditorTextBecomesCellBytes() {
  QFETCH(QString, raw);
  QFETCH(QByteArray, bytes);
  QCOMPARE(EditorTextToCell(raw), bytes.toStdString());
}

// Decoding keeps CR LF as two characters, while encoding starts from U+2029 or U+2028, so the two
// functions are not exact inverses.
void EditorTextTest::CellBytesDecodeInTheCharacterSet() {
  QCOMPARE(CellToEditorText("caf\xc3\xa9"), QStringLiteral("caf\u00e9"));
  QCOMPARE(CellToEditorText("a\r\nb"), QStringLiteral("a\r\nb"));
}

}  // namespace mutatesto

// Returned without a parent, so the caller has to delete it.
QObject* MakeEditorTextTest() { return new mutatesto::EditorTextTest; }

#include "EditorTextTest.moc"
