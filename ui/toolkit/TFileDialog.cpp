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

// The same entries for the desktop's dialogs, which show only the text before the
// brackets and take the pattern as a glob, where "*.*" would hide names without a dot.
const QStringList& DesktopFilter() {
  static const QStringList filter{QStringLiteral("Solo testo (*.txt)"),
                                  QStringLiteral("Tutti i files (*)")};
  return filter;
}

}  // namespace

TFileDialog::TFileDialog(Purpose purpose, QWidget* owner) : purpose_(purpose), owner_(owner) {}

const QStringList& TFileDialog::Filter() {
  static const QStringList filter{QStringLiteral("Solo testo (*.txt)"),
                                  QStringLiteral("Tutti i files (*.*)")};
  return filter;
}

void TFileDialog::Configure(WholeNameFileDialog& dialog) const {
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(purpose_ == Purpose::Open ? QFileDialog::AcceptOpen
                                                 : QFileDialog::AcceptSave);
  // A typed name of a missing file is returned as it is; the load then reports it.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(DefaultExt);
  const QStringList& entries = dialog.IsDesktopDialog() ? DesktopFilter() : Filter();
  dialog.setNameFilters(entries);
  // Queued: the dialog sets the entry's own pattern after it announces the choice.
  QObject::connect(
      &dialog, &QFileDialog::filterSelected, &dialog,
      [&dialog](const QString& f) {
        if (f == Filter().at(kAllFilesIndex - 1)) ShowEveryFile(dialog);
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
  const QStringList& entries = dialog.IsDesktopDialog() ? DesktopFilter() : Filter();
  const int index = static_cast<int>(entries.indexOf(dialog.selectedNameFilter()));
  filter_index_ = index >= 0 ? index + 1 : filter_index_;
  return true;
}

}  // namespace mutatesto
