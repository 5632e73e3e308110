// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModalBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWindow>
#include <cstdlib>

namespace mutatesto::test {

// Polls every 5 ms for an active modal message box, whose own event loop keeps the timer firing
// while the code that opened it is blocked. Look notes what a newly found box shows and only then
// closes it, by key or by close().
ModalBoxCloser::ModalBoxCloser(int key) : key_(key) {
  timer_.setInterval(5);
  connect(&timer_, &QTimer::timeout, this, &ModalBoxCloser::Look);
  timer_.start();
}

void ModalBoxCloser::Look() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr || !box->isVisible() || box == handled_) return;
  // Marked before the key goes out, so that a later tick passes over a box still on its way out
  // instead of noting it twice.
  handled_ = box;

  SeenBox seen;
  seen.title = box->windowTitle();
  seen.text = box->text();
  seen.icon = box->icon();
  for (QAbstractButton* button : box->buttons()) seen.buttons << button->text().remove(u'&');
  seen.application_modal = box->windowModality() == Qt::ApplicationModal;
  seen.focus_on_button = qobject_cast<QAbstractButton*>(box->focusWidget()) != nullptr;
  seen.busy_cursor = QApplication::overrideCursor() != nullptr;
  if (!box->buttons().isEmpty()) {
    const QAbstractButton* button = box->buttons().front();
    const int centre = button->mapTo(box, button->rect().center()).x();
    seen.buttons_centred = std::abs(centre - box->width() / 2) <= 2;
  }
  seen_.push_back(seen);

  if (key_ == 0) {
    box->close();
  } else {
    QTest::keyClick(box->windowHandle(), static_cast<Qt::Key>(key_));
  }
}

}  // namespace mutatesto::test
