// SPDX-License-Identifier: GPL-3.0-or-later
#include "PreviewTexts.h"

#include <algorithm>
#include <numeric>

namespace mutatesto {

namespace {

// Gives a row's note and the total of "&Ok" the same wording; only 1 takes the singular, and
// larger counts go through GroupedCount.
QString Replacements(std::size_t count) {
  if (count == 0) return QStringLiteral("nessuna sostituzione");
  if (count == 1) return QStringLiteral("1 sostituzione");
  return GroupedCount(count) + QStringLiteral(" sostituzioni");
}

}  // namespace

QString GroupedCount(std::size_t count) {
  QString digits = QString::number(count);
  // Going from right to left keeps the positions still to come valid: 12345678 gets a dot at 5,
  // then at 2. "123" starts at 0 and gets none.
  for (auto at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, u'.');
  return digits;
}

QString RowNoteText(std::size_t would_replace, std::optional<std::size_t> last_pass) {
  QString text = Replacements(would_replace);
  // A last pass that replaced 0 is still told; only an absent count leaves this out.
  if (last_pass) text += QStringLiteral(", ultima sostituzione: ") + GroupedCount(*last_pass);
  return text;
}

QString OkNoteText(const PassPreview& preview) {
  if (!preview.Changed) return QStringLiteral("Il testo resterebbe com'è: Elemento non trovato");
  // The std::size_t start value makes the sum run in that type, not in int.
  const std::size_t total =
      std::accumulate(preview.RowCounts.begin(), preview.RowCounts.end(), std::size_t{0});
  // Rows that replace nothing are left out: counts 3, 0, 2 give 5 replacements in 2 rows.
  const auto rows = static_cast<std::size_t>(std::count_if(
      preview.RowCounts.begin(), preview.RowCounts.end(), [](std::size_t n) { return n > 0; }));
  const QString where = rows == 1 ? QStringLiteral(" in 1 riga")
                                  : QStringLiteral(" in %1 righe").arg(GroupedCount(rows));
  const QString unmarked =
      preview.RangesComplete ? QString() : QStringLiteral(" (troppe per segnarle nel testo)");
  return Replacements(total) + where + unmarked;
}

}  // namespace mutatesto
