// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileDialogDriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QListView>
#include <QTest>

namespace mutatesto::test {

namespace {

constexpr int kListWaitMs = 5000;

// One key per character, with the character as its text, so letters beyond ASCII type too.
void TypeInto(QWidget* widget, const QString& text) {
  for (const QChar character : text) {
    QTest::sendKeyEvent(QTest::Click, widget, static_cast<Qt::Key>(character.toUpper().unicode()),
                        QString(character), Qt::NoModifier);
  }
}

// The names the list shows in the shown folder, files and folders alike; an entry that
// the current filter greys out is not shown to the user as a choice.
QStringList ListedNames(const QFileDialog& dialog) {
  QStringList names;
  const auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
  if (view == nullptr || view->model() == nullptr) return names;
  const QAbstractItemModel& model = *view->model();
  const QModelIndex root = view->rootIndex();
  for (int row = 0; row < model.rowCount(root); ++row) {
    const QModelIndex index = model.index(row, 0, root);
    if (model.flags(index) & Qt::ItemIsEnabled) names << index.data().toString();
  }
  names.sort();
  return names;
}

// Moves the "Files of type" box to the entry with the arrow keys, as a user would.
void ChooseFilterEntry(QFileDialog& dialog, int entry) {
  auto* box = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  if (box == nullptr) return;
  box->setFocus();
  while (box->currentIndex() < entry - 1) {
    const int before = box->currentIndex();
    QTest::keyClick(box, Qt::Key_Down);
    if (box->currentIndex() == before) break;
  }
  while (box->currentIndex() > entry - 1) {
    const int before = box->currentIndex();
    QTest::keyClick(box, Qt::Key_Up);
    if (box->currentIndex() == before) break;
  }
  // The dialog applies the entry's pattern in queued steps.
  QCoreApplication::processEvents();
}

}  // namespace

FileDialogAnswer FileDialogAnswer::Type(const QString& name) {
  FileDialogAnswer answer;
  answer.typed = name;
  return answer;
}

FileDialogAnswer FileDialogAnswer::Cancel() {
  FileDialogAnswer answer;
  answer.confirm = false;
  return answer;
}

FileDialogDriver::FileDialogDriver() {
  timer_.setInterval(5);
  connect(&timer_, &QTimer::timeout, this, &FileDialogDriver::Look);
  timer_.start();
}

FileDialogDriver& FileDialogDriver::Then(FileDialogAnswer answer) {
  answers_.push_back(std::move(answer));
  return *this;
}

void FileDialogDriver::Look() {
  auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  if (dialog == nullptr || !dialog->isVisible() || dialog == handled_) return;
  handled_ = dialog;

  SeenFileDialog seen;
  seen.accept_mode = dialog->acceptMode();
  seen.title = dialog->windowTitle();
  seen.folder = dialog->directory().absolutePath();
  if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
    seen.proposed_name = name->text();
  seen.filters = dialog->nameFilters();
  seen.selected_filter = dialog->selectedNameFilter();
  seen.default_suffix = dialog->defaultSuffix();
  seen.confirms_overwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
  seen.application_modal = dialog->windowModality() == Qt::ApplicationModal;
  seen.child_of_window = dialog->parentWidget() != nullptr;

  FileDialogAnswer answer;
  if (answers_.empty()) {
    answer = FileDialogAnswer::Cancel();
  } else {
    answer = std::move(answers_.front());
    answers_.pop_front();
  }
  Answer(*dialog, answer, seen);
  seen_.push_back(seen);
}

void FileDialogDriver::Answer(QFileDialog& dialog, const FileDialogAnswer& answer,
                              SeenFileDialog& seen) {
  QPointer<QFileDialog> alive(&dialog);
  // Typing counts only once the dialog is the active window, as it is for a user: before
  // that, the dialog copies the list's selection into its name field while one types.
  // (QTest::qWaitForWindowActive would not wait: QWindow::isActive() already holds while
  // the window that owns the dialog is active.)
  if (!answer.before_activation) {
    seen.became_active = QTest::qWaitFor(
        [&] { return alive.isNull() || QApplication::activeWindow() == alive.data(); });
  }
  if (alive.isNull()) return;
  if (answer.filter_entry > 0) ChooseFilterEntry(dialog, answer.filter_entry);
  if (alive.isNull()) return;

  const QString shown = answer.pick.isEmpty() ? answer.wait_for : answer.pick;
  if (!shown.isEmpty()) {
    seen.wait_for_shown = QTest::qWaitFor(
        [&] { return alive.isNull() || ListedNames(dialog).contains(shown); }, kListWaitMs);
    if (alive.isNull()) return;
    // Let queued filter changes settle, then note what the list holds.
    QTest::qWait(50);
    seen.listed = ListedNames(dialog);
  }

  auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QWidget* target = name;
  if (!answer.pick.isEmpty() && seen.listed.contains(answer.pick)) {
    // Typing in the list jumps to the first entry that starts with the typed letters.
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    view->setFocus();
    TypeInto(view, answer.pick);
    target = view;
  } else if (!answer.typed.isEmpty() && name != nullptr) {
    name->setFocus();
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    TypeInto(name, answer.typed);
    // The suggestions popup would take the next Enter for itself.
    if (QCompleter* completer = name->completer()) completer->popup()->hide();
  }
  if (target == nullptr) target = &dialog;

  QTest::keyClick(target, answer.confirm ? Qt::Key_Return : Qt::Key_Escape);
  if (alive && dialog.isVisible()) {
    seen.still_open_after_answer = true;
    dialog.reject();
  }
}

}  // namespace mutatesto::test
