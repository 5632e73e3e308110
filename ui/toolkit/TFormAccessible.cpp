// SPDX-License-Identifier: GPL-3.0-or-later
#include "TFormAccessible.h"

#include <QAccessibleWidget>
#include <QList>

#include "AccessibleFactory.h"
#include "TForm.h"

namespace mutatesto {

namespace {

// Qt lists every child widget, hidden or not.
class TFormAccessible final : public QAccessibleWidget {
 public:
  explicit TFormAccessible(QWidget* form) : QAccessibleWidget(form) {}

  [[nodiscard]] int childCount() const override { return static_cast<int>(Shown().size()); }

  // Indexes count shown controls only: with the middle one of three hidden, index 1 is the third
  // and index 2 gives null. The list is rebuilt on each call, so an index holds only until a
  // control is hidden or shown.
  [[nodiscard]] QAccessibleInterface* child(int index) const override {
    const QList<QAccessibleInterface*> shown = Shown();
    return index >= 0 && index < shown.size() ? shown[index] : nullptr;
  }

  [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
    // Gives -1 for a hidden control. The cast only lets the list compare pointers.
    return static_cast<int>(Shown().indexOf(const_cast<QAccessibleInterface*>(child)));
  }

 private:
  [[nodiscard]] QList<QAccessibleInterface*> Shown() const {
    QList<QAccessibleInterface*> shown;
    const int count = QAccessibleWidget::childCount();
    for (int i = 0; i < count; ++i) {
      QAccessibleInterface* child = QAccessibleWidget::child(i);
      const auto* control = child != nullptr ? qobject_cast<QWidget*>(child->object()) : nullptr;
      // An interface without a widget behind it stays in. isHidden() asks about the control
      // itself, where isVisible() would also be false for each control of a hidden window.
      if (child != nullptr && (control == nullptr || !control->isHidden())) shown.append(child);
    }
    return shown;
  }
};

}  // namespace

void InstallFormAccessibility() { InstallAccessibleFactory<TForm, TFormAccessible>(); }

}  // namespace mutatesto
