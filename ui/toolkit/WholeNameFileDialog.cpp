// SPDX-License-Identifier: GPL-3.0-or-later
#include "WholeNameFileDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>

namespace mutatesto {

// The desktop's own dialog when Qt's platform theme offers one (GTK, KDE, the portal);
// otherwise Qt's, whose controls exist from here on.
WholeNameFileDialog::WholeNameFileDialog(QWidget* parent) : QFileDialog(parent) {}

bool WholeNameFileDialog::IsDesktopDialog() const { return NameField() == nullptr; }

void WholeNameFileDialog::ProposeFile(const QString& path) {
  // Qt mangles a proposed path whose folder is missing, so then only its name is proposed.
  const QFileInfo info(path);
  selectFile(info.dir().exists() ? info.absoluteFilePath() : info.fileName());
  if (QLineEdit* name = NameField()) name->setModified(true);
}

QString WholeNameFileDialog::ChosenFile() const {
  if (!quoted_choice_.isEmpty()) return quoted_choice_;
  return selectedFiles().value(0);
}

// The button, Enter in the name field and Enter or a double click in the list come here.
void WholeNameFileDialog::accept() {
  quoted_choice_.clear();
  const QLineEdit* name = NameField();
  // Without a quote Qt takes the text as one name.
  if (name == nullptr || !name->text().contains(u'"')) {
    QFileDialog::accept();
    return;
  }
  // The dialog writes a file picked in the list into the name field (QLineEdit::setText,
  // which clears the field's modified flag). For a name with quotes it may then find and
  // select the files they enclose as well and write the lot as "a" "b".
  const QString picked = name->isModified() ? QString() : PickedInList();
  const QString path = picked.isEmpty() ? PathOfTypedName(name->text()) : picked;
  if (QFileInfo(path).isDir()) {
    setDirectory(path);  // a folder's name opens the folder, as in Qt's dialog
    return;
  }
  quoted_choice_ = path;
  QDialog::accept();
}

QLineEdit* WholeNameFileDialog::NameField() const {
  return findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// The list's current entry: the one the user moved to, never one the dialog selected.
QString WholeNameFileDialog::PickedInList() const {
  const auto* list = findChild<QListView*>(QStringLiteral("listView"));
  if (list == nullptr) return {};
  return list->currentIndex().data(QFileSystemModel::FilePathRole).toString();
}

QString WholeNameFileDialog::PathOfTypedName(const QString& typed) const {
  QString path = directory().absoluteFilePath(typed);
  const QFileInfo info(path);
  if (!defaultSuffix().isEmpty() && !info.isDir() && !info.fileName().contains(u'.'))
    path += u'.' + defaultSuffix();
  return path;
}

}  // namespace mutatesto
