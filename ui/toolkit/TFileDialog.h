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

// The entries of "Files of type", "Description (pattern)" each, the pattern in brackets:
// `entries` for Qt's own dialog, `desktop_entries` for the desktop's, which takes the
// pattern as a glob. The second entry of both is every file.
struct FileTypes {
  QStringList entries;
  QStringList desktop_entries;
  QString default_ext;  // added to a typed name without a dot
};

// One file dialog that remembers, for the life of the window, the file name and filter
// entry of its last confirmed use and proposes them next time. A cancelled use changes
// neither.
class TFileDialog {
 public:
  enum class Purpose { Open, Save };

  TFileDialog(Purpose purpose, QWidget* owner, const FileTypes& types = TextFiles());

  // Shows the dialog modally. True when the user confirmed a file; FileName() then holds
  // its full path, also for a typed name of a file or folder that does not exist.
  [[nodiscard]] bool Execute();

  // The path as bytes in the file system's encoding, ready for open(2).
  [[nodiscard]] const std::string& FileName() const { return file_name_; }
  [[nodiscard]] int FilterIndex() const { return filter_index_; }  // 1-based

  // Plain text files, for the document: "Solo testo (*.txt)" and every file.
  static const FileTypes& TextFiles();
  // Table files, in either syntax: "Tabelle (*.tsv *.csv *.txt)" and every file.
  static const FileTypes& TableFiles();

  // The entries of TextFiles, in order.
  static const QStringList& Filter();
  static inline const QString DefaultExt = QStringLiteral("txt");

 private:
  void Configure(WholeNameFileDialog& dialog) const;

  Purpose purpose_;
  QWidget* owner_;
  const FileTypes* types_;
  std::string file_name_;
  int filter_index_ = 1;
};

class TOpenDialog final : public TFileDialog {
 public:
  explicit TOpenDialog(QWidget* owner, const FileTypes& types = TextFiles())
      : TFileDialog(Purpose::Open, owner, types) {}
};

class TSaveDialog final : public TFileDialog {
 public:
  explicit TSaveDialog(QWidget* owner, const FileTypes& types = TextFiles())
      : TFileDialog(Purpose::Save, owner, types) {}
};

}  // namespace mutatesto
