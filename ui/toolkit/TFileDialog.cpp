// SPDX-License-Identifier: GPL-3.0-or-later
#include "TFileDialog.h"

#include <QFile>
#include <QFileSystemModel>

#include "WholeNameFileDialog.h"

namespace mutatesto {

namespace {

constexpr int kAllFilesIndex = 2;

// "*.*" means every file to our users, but as a Qt wildcard it hides names without a dot.
void ShowEveryFile(QFileDialog& dialog) {
  if (auto* model = dialog.findChild<QFileSystemModel*>()) model->setNameFilters({"*"});
}

// The desktop's dialogs show only the text before the brackets and take the pattern as a
// glob, where "*.*" would hide names without a dot.
FileTypes MakeFileTypes(const QString& entry, const QString& default_ext) {
  return {{entry, QStringLiteral("Tutti i files (*.*)")},
          {entry, QStringLiteral("Tutti i files (*)")},
          default_ext};
}

}  // namespace

TFileDialog::TFileDialog(Purpose purpose, QWidget* owner, const FileTypes& types)
    : purpose_(purpose), owner_(owner), types_(&types) {}

const FileTypes& TFileDialog::TextFiles() {
  static const FileTypes types = MakeFileTypes(QStringLiteral("Solo testo (*.txt)"), DefaultExt);
  return types;
}

const FileTypes& TFileDialog::TableFiles() {
  static const FileTypes types =
      MakeFileTypes(QStringLiteral("Tabelle (*.tsv *.csv *.txt)"), QStringLiteral("tsv"));
  return types;
}

const QStringList& TFileDialog::Filter() { return TextFiles().entries; }

void TFileDialog::Configure(WholeNameFileDialog& dialog) const {
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(purpose_ == Purpose::Open ? QFileDialog::AcceptOpen
                                                 : QFileDialog::AcceptSave);
  // A typed name of a missing file is returned as it is; the load then reports it.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(types_->default_ext);
  const QStringList& entries = dialog.IsDesktopDialog() ? types_->desktop_entries : types_->entries;
  dialog.setNameFilters(entries);
  // Queued: the dialog sets the entry's own pattern after it announces the choice.
  QObject::connect(
      &dialog, &QFileDialog::filterSelected, &dialog,
      [&dialog, all = types_->entries.at(kAllFilesIndex - 1)](const QString& f) {
        if (f == all) ShowEveryFile(dialog);
      },
      Qt::QueuedConnection);
  dialog.selectNameFilter(entries.at(filter_index_ - 1));
  if (filter_index_ == kAllFilesIndex) ShowEveryFile(dialog);
  if (!file_name_.empty()) dialog.ProposeFile(QFile::decodeName(file_name_.c_str()));
}

bool TFileDialog::Execute() {
  WholeNameFileDialog dialog(owner_);
  Configure(dialog);
  const int result = dialog.exec();
  // The focus may still be inside the hidden dialog (the window system makes the window
  // active again only later), so deleting the dialog's controls moves the focus, and the
  // window looks through its controls on every focus move: taken out of the window first,
  // the half-deleted dialog is not among them.
  dialog.setParent(nullptr);
  if (result != QDialog::Accepted) return false;
  const QString file = dialog.ChosenFile();
  if (file.isEmpty()) return false;
  const QByteArray path = QFile::encodeName(file);
  file_name_.assign(path.constData(), static_cast<std::size_t>(path.size()));
  const QStringList& entries = dialog.IsDesktopDialog() ? types_->desktop_entries : types_->entries;
  const int index = static_cast<int>(entries.indexOf(dialog.selectedNameFilter()));
  filter_index_ = index >= 0 ? index + 1 : filter_index_;
  return true;
}

}  // namespace mutatesto
