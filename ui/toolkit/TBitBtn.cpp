// SPDX-License-Identifier: GPL-3.0-or-later
#include "TBitBtn.h"

#include <QKeyEvent>
#include <QKeySequence>

#include "ExceptionBoundary.h"
#include "Glyphs.h"
#include "TBitBtnAccessible.h"

namespace mutatesto {

namespace {

QString GlyphPath(TBitBtnKind kind) {
  switch (kind) {
    case bkOK:
      return QStringLiteral(":/icons/ok.svg");
    case bkCancel:
    case bkAbort:
      return QStringLiteral(":/icons/cross.svg");
    case bkClose:
      return QStringLiteral(":/icons/close.svg");
    case bkRetry:
      return QStringLiteral(":/icons/retry.svg");
    case bkAll:
      return QStringLiteral(":/icons/all.svg");
    case bkCustom:
      break;
  }
  return {};
}

}  // namespace

TBitBtn::TBitBtn(QWidget* parent) : QPushButton(parent) {
  setIconSize(QSize(kGlyphSize, kGlyphSize));
  InstallBitBtnAccessibility();
  connect(this, &QAbstractButton::clicked, this, &TBitBtn::Clicked);
}

void TBitBtn::SetKind(TBitBtnKind kind) {
  kind_ = kind;
  const QString path = GlyphPath(kind);
  setIcon(path.isEmpty() ? QIcon() : GlyphIcon(path));
}

void TBitBtn::SetCaption(const QString& caption) {
  setText(caption);
  // Qt's own mnemonic would move the focus to the button and click it later; the window
  // presses the button itself, at once and with the focus left alone.
  setShortcut(QKeySequence());
}

QChar TBitBtn::AccessKey() const {
  const QString caption = text();
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] != u'&') return caption[i + 1].toUpper();
    ++i;  // "&&" is a literal ampersand
  }
  return {};
}

void TBitBtn::keyPressEvent(QKeyEvent* event) {
  // Enter belongs to the window, which presses the active button only without modifiers;
  // QPushButton would click on Shift+Enter too.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->ignore();
    return;
  }
  QPushButton::keyPressEvent(event);
}

void TBitBtn::Clicked() {
  CallHandler([this] {
    if (kind_ == bkClose) {
      window()->close();
    } else if (OnClick) {
      OnClick();
    }
  });
}

}  // namespace mutatesto
