// SPDX-License-Identifier: GPL-3.0-or-later
// A push button with a picture beside its caption; its kind chooses picture and key role.
#pragma once

#include <QChar>
#include <QPushButton>
#include <QString>
#include <functional>

namespace mutatesto {

enum TBitBtnKind : int { bkCustom, bkOK, bkCancel, bkClose, bkAbort, bkRetry, bkAll };

// The caption's "&" marks the access key, drawn underlined; the window (TForm) presses the
// button for it. Pressing the button by mouse, Space or through the window runs OnClick,
// except for bkClose, which closes the button's window instead. Whatever OnClick throws
// ends in the default error box.
class TBitBtn final : public QPushButton {
  Q_OBJECT
 public:
  explicit TBitBtn(QWidget* parent = nullptr);

  [[nodiscard]] TBitBtnKind Kind() const { return kind_; }
  // Sets the picture; bkOK makes the button the window's default button, bkCancel its
  // cancel button.
  void SetKind(TBitBtnKind kind);

  [[nodiscard]] QString Caption() const { return text(); }
  void SetCaption(const QString& caption);
  // The upper-case letter after the caption's "&", or a null QChar.
  [[nodiscard]] QChar AccessKey() const;

  [[nodiscard]] bool Default() const { return kind_ == bkOK; }     // Enter presses it
  [[nodiscard]] bool Cancel() const { return kind_ == bkCancel; }  // Esc presses it

  // Presses the button at once, as a click does; nothing when it is disabled. The focus
  // stays where it is.
  void Press() { click(); }

  std::function<void()> OnClick;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Clicked();

  TBitBtnKind kind_ = bkCustom;
};

}  // namespace mutatesto
