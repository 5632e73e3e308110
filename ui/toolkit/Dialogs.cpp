// SPDX-License-Identifier: GPL-3.0-or-later
#include "Dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QWidget>

#include "TApplication.h"
#include "TextCodec.h"

namespace mutatesto {

namespace {

constexpr unsigned char kPeriod = '.';

// Application-owned (no parent, so centred on the screen) and application-modal.
void RunBox(QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, ApplicationTitle(), text, QMessageBox::Ok);
  // A message may hold '<' (a file name, say); it is never markup.
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  // OK stands centred below the text, whichever side the desktop style puts buttons on.
  if (auto* buttons = box.findChild<QDialogButtonBox*>()) buttons->setCenterButtons(true);
  box.exec();
}

}  // namespace

void ShowMessageBox(const QString& text) { RunBox(QMessageBox::NoIcon, text); }

std::string ErrorBoxText(std::string message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > kPeriod) message += '.';
  return message;
}

void ShowErrorBox(std::string_view message) {
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  RunBox(QMessageBox::Critical, DecodeText(ErrorBoxText(std::string(message))));
}

void MessageBeep(unsigned /*type*/) { QApplication::beep(); }

}  // namespace mutatesto
