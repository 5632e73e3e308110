// SPDX-License-Identifier: GPL-3.0-or-later
// The open and save file dialogs, with the settings they keep between uses.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <string>

class QWidget;

namespace mutatesto {

class WholeNameFileDialog;

// One file dialog that remembers, for the life of the window, the file name and filter
// entry of its last confirmed use and proposes them next time. A cancelled use changes
// neither.
class TFileDialog {
 public:
  enum class Purpose { Open, Save };

  TFileDialog(Purpose purpose, QWidget* owner);

  // Shows the dialog modally. True when the user confirmed a file; FileName() then holds
  // its full path, also for a typed name of a file or folder that does not exist.
  [[nodiscard]] bool Execute();

  // The path as bytes in the file system's encoding, ready for open(2).
  [[nodiscard]] const std::string& FileName() const { return file_name_; }
  [[nodiscard]] int FilterIndex() const { return filter_index_; }  // 1-based

  // "Description (pattern)" entries, in order; the pattern of each stands in brackets.
  static const QStringList& Filter();
  static inline const QString DefaultExt = QStringLiteral("txt");

 private:
  void Configure(WholeNameFileDialog& dialog) const;

  Purpose purpose_;
  QWidget* owner_;
  std::string file_name_;
  int filter_index_ = 1;
};

class TOpenDialog final : public TFileDialog {
 public:
  explicit TOpenDialog(QWidget* owner) : TFileDialog(Purpose::Open, owner) {}
};

class TSaveDialog final : public TFileDialog {
 public:
  explicit TSaveDialog(QWidget* owner) : TFileDialog(Purpose::Save, owner) {}
};

}  // namespace mutatesto
