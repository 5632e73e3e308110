// SPDX-License-Identifier: GPL-3.0-or-later
#include "TBitBtnAccessible.h"

#include <QAccessibleWidget>
#include <QKeySequence>

#include "AccessibleFactory.h"
#include "TBitBtn.h"

namespace mutatesto {

namespace {

// The caption as read aloud: "&Apri..." is "Apri...", "&&" one ampersand.
QString CaptionWithoutMarks(const QString& caption) {
  QString text;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&') {
      // Steps over the mark, so the next character is copied whatever it is: in "A&&B" the second
      // "&" goes in, giving "A&B". A lone "&" at the end has nothing after it and is dropped.
      if (++i == caption.size()) break;
    }
    text += caption[i];
  }
  return text;
}

// What Qt's own interface for a QPushButton gives, with the access key that the button keeps
// to itself (it has no Qt shortcut, whose key binding Qt would show).
class TBitBtnAccessible final : public QAccessibleWidget {
 public:
  explicit TBitBtnAccessible(TBitBtn* button) : QAccessibleWidget(button, QAccessible::Button) {}

  [[nodiscard]] QString text(QAccessible::Text type) const override {
    const QString own = QAccessibleWidget::text(type);
    // An answer of the base class, such as a name set with setAccessibleName(), wins; the caption
    // and its key only fill in an empty one.
    if (!own.isEmpty()) return own;
    if (type == QAccessible::Name) return CaptionWithoutMarks(Button()->Caption());
    if (type == QAccessible::Accelerator) return AccessKeyText();
    return own;
  }

  [[nodiscard]] QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    // TForm moves this flag to its active button, so it follows the focus and need not mean kind
    // bkOK.
    if (Button()->isDefault()) state.defaultButton = true;
    if (Button()->isDown()) state.pressed = true;
    return state;
  }

  [[nodiscard]] QStringList actionNames() const override {
    QStringList names;
    // A click on a disabled button does nothing, so the action is offered only while it would
    // work.
    if (widget()->isEnabled()) names << pressAction();
    return names << QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action_name) override {
    if (action_name == pressAction()) {
      Button()->Press();
    } else {
      QAccessibleWidget::doAction(action_name);
    }
  }

  [[nodiscard]] QStringList keyBindingsForAction(const QString& action_name) const override {
    if (action_name == pressAction() && !AccessKeyText().isEmpty()) return {AccessKeyText()};
    return QAccessibleWidget::keyBindingsForAction(action_name);
  }

 private:
  [[nodiscard]] TBitBtn* Button() const { return static_cast<TBitBtn*>(widget()); }

  [[nodiscard]] QString AccessKeyText() const {
    const QChar key = Button()->AccessKey();
    if (key.isNull()) return {};
    // Qt's key codes for Latin letters are their upper-case character codes, and AccessKey() gives
    // upper case: "A" is 0x41, the value of Qt::Key_A, and yields "Alt+A".
    return QKeySequence(QKeyCombination(Qt::AltModifier, static_cast<Qt::Key>(key.unicode())))
        .toString(QKeySequence::PortableText);
  }
};

}  // namespace

void InstallBitBtnAccessibility() { InstallAccessibleFactory<TBitBtn, TBitBtnAccessible>(); }

}  // namespace mutatesto
