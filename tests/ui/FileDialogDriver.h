// SPDX-License-Identifier: GPL-3.0-or-later
// Test help for file dialogs: answers each modal QFileDialog as a user would, and notes
// what it showed.
#pragma once

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <vector>

namespace mutatesto::test {

// How a user answers one file dialog, in this order: picks an entry of "Files of type"
// with the arrow keys, waits until a file shows in the list, picks a listed file with the
// keyboard or types a name into the name field, then presses Enter (or Esc to cancel).
struct FileDialogAnswer {
  int filter_entry = 0;  // 1-based; 0 leaves the entry as proposed
  QString wait_for;      // a file name the list must show before the answer goes on
  QString pick;          // a file name to choose in the list (implies wait_for)
  QString typed;         // replaces the text of the name field, unless empty
  bool confirm = true;   // Enter; false: Esc
  // Answers at once, before the window system has made the dialog the active window, as
  // a quick user or a slow window manager may. Meant for Esc: typed names are unreliable.
  bool before_activation = false;

  // Types `name` (a full path or a name in the shown folder) and presses Enter.
  [[nodiscard]] static FileDialogAnswer Type(const QString& name);
  // Presses Esc without touching anything.
  [[nodiscard]] static FileDialogAnswer Cancel();
};

// What a user saw in a file dialog when it opened, and what the list showed.
struct SeenFileDialog {
  QFileDialog::AcceptMode accept_mode = QFileDialog::AcceptOpen;
  QString title;
  QString folder;         // the folder shown, absolute
  QString proposed_name;  // the name field's text
  QStringList filters;
  QString selected_filter;
  QString default_suffix;
  bool confirms_overwrite = true;
  bool application_modal = false;
  bool child_of_window = false;          // owned by a window of the program, so centred on it
  QStringList listed;                    // the files the list showed once wait_for or pick showed
  bool became_active = false;            // the answer waited until the dialog was the active window
  bool wait_for_shown = false;           // the list showed wait_for (or pick) in time
  bool still_open_after_answer = false;  // the dialog did not take the answer
};

// While it lives, every modal QFileDialog that opens takes the next queued answer; a dialog
// that finds the queue empty, or that stays open after its answer, is cancelled so that no
// test hangs.
class FileDialogDriver final : public QObject {
 public:
  FileDialogDriver();

  // Queues one answer for the next dialog; returns *this for chaining.
  FileDialogDriver& Then(FileDialogAnswer answer);
  FileDialogDriver& ThenType(const QString& name) { return Then(FileDialogAnswer::Type(name)); }
  FileDialogDriver& ThenCancel() { return Then(FileDialogAnswer::Cancel()); }

  [[nodiscard]] const std::vector<SeenFileDialog>& Seen() const { return seen_; }
  // Answers not yet used.
  [[nodiscard]] std::size_t Pending() const { return answers_.size(); }

 private:
  void Look();
  void Answer(QFileDialog& dialog, const FileDialogAnswer& answer, SeenFileDialog& seen);

  QTimer timer_;
  QPointer<QWidget> handled_;
  std::deque<FileDialogAnswer> answers_;
  std::vector<SeenFileDialog> seen_;
};

}  // namespace mutatesto::test
