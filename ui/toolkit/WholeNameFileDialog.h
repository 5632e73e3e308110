// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's file dialog with a name field that always holds one file name.
#pragma once

#include <QFileDialog>
#include <QString>

class QLineEdit;

namespace mutatesto {

// The desktop's file dialog where there is one, Qt's own otherwise. In Qt's, a name with
// double quotes is still one file name, quotes included: Qt reads quotes in the name field
// as marks around several names and takes what they enclose (`say "hi".txt` would come
// back as hi.txt). The desktop's dialogs take a typed name whole.
class WholeNameFileDialog final : public QFileDialog {
  Q_OBJECT
 public:
  explicit WholeNameFileDialog(QWidget* parent);

  // Whether the desktop's dialog shows instead of Qt's widgets.
  [[nodiscard]] bool IsDesktopDialog() const;

  // Proposes a path as if the user had typed it; only its name when its folder is missing.
  void ProposeFile(const QString& path);

  // The file of the last accept: a typed or proposed name with quotes as a whole (relative
  // to the shown folder, with the default suffix if its last part has no dot), a file
  // picked in the list as it is, any other choice as Qt made it. Empty when there is none.
  [[nodiscard]] QString ChosenFile() const;

  void accept() override;

 private:
  [[nodiscard]] QLineEdit* NameField() const;
  [[nodiscard]] QString PickedInList() const;
  [[nodiscard]] QString PathOfTypedName(const QString& typed) const;

  QString quoted_choice_;
};

}  // namespace mutatesto
