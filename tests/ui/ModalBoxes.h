// SPDX-License-Identifier: GPL-3.0-or-later
// Test help for modal boxes: notes what each box shows, then closes it with a key.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <vector>

namespace mutatesto::test {

// What a user saw in a message box.
struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;  // captions without their "&"
  bool application_modal = false;
  bool focus_on_button = false;
  bool busy_cursor = false;      // the wait cursor was still shown over the box
  bool buttons_centred = false;  // the buttons stand in the middle of the box's width
};

// While it lives, every modal QMessageBox that opens is noted and closed with `key`
// (0: by its title bar's close button), so that a test that opens one does not hang.
class ModalBoxCloser final : public QObject {
 public:
  explicit ModalBoxCloser(int key = Qt::Key_Return);

  [[nodiscard]] const std::vector<SeenBox>& Seen() const { return seen_; }

 private:
  void Look();

  int key_;
  QTimer timer_;
  QPointer<QWidget> handled_;
  std::vector<SeenBox> seen_;
};

}  // namespace mutatesto::test
