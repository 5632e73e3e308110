// SPDX-License-Identifier: GPL-3.0-or-later
#include "ApplicationTitle.h"

namespace mutatesto {

QString ApplicationTitleFromPath(const QString& path) {
  QString name = path.mid(path.lastIndexOf(u'/') + 1);
  if (const qsizetype dot = name.indexOf(u'.'); dot >= 0) name.truncate(dot);
  if (name.isEmpty()) return name;
  // The first character keeps its case, also when it takes two UTF-16 units.
  const qsizetype first = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
  return name.left(first) + name.mid(first).toLower();
}

}  // namespace mutatesto
