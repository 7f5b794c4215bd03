/*
 * Turns typed text into a whole number and grades it against the box's range. The reader in the
 * anonymous namespace accepts an optional minus and digits, saturating long numbers. validate uses
 * it to grade each edit. fixup uses it to rewrite text that is not acceptable as the nearest
 * bound, or as the minimum.
 */
#include "common/SpinEdit.h"

#include <limits>

namespace tolvane {
namespace {

// Reads optional '-' and digits; saturates far beyond any range. False for
// anything else (empty included).
bool ReadWhole(const QString& text, long long& value) {
  const QString t = text.trimmed();
  int i = 0;
  bool negative = false;
  if (i < t.size() && t[i] == QLatin1Char('-')) {
    negative = true;
    ++i;
  }
  if (i == t.size()) return false;
  long long v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9')) return false;
    // Digits stop adding once v reaches a hundredth of the long long maximum, so v cannot
    // overflow; a twenty-digit input stays far beyond any int range of the box.
    if (v < std::numeric_limits<long long>::max() / 100) v = v * 10 + (t[i].unicode() - '0');
  }
  value = negative ? -v : v;
  return true;
}

}  // namespace

SpinEdit::SpinEdit(QWidget* parent) : QSpinBox(parent) {}

QValidator::State SpinEdit::validate(QString& input, int&) const {
  const QString t = input.trimmed();
  // An empty field, or a lone '-' where negatives are allowed, counts as a number still being
  // typed.
  if (t.isEmpty() || (t == QStringLiteral("-") && minimum() < 0)) return QValidator::Intermediate;
  long long v = 0;
  if (!ReadWhole(t, v)) return QValidator::Invalid;
  // A minus sign is refused outright when the minimum is 0 or more, rather than left for fixup.
  if (v < 0 && minimum() >= 0) return QValidator::Invalid;
  // Out of range is Intermediate, not Invalid: with a minimum of 10, typing 1 on the way to 15 is
  // allowed.
  return v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void SpinEdit::fixup(QString& input) const {
  long long v = 0;
  // Unreadable text becomes the minimum. With a range of 1 to 50, the text 75 becomes 50.
  if (!ReadWhole(input, v)) v = minimum();
  if (v < minimum()) v = minimum();
  if (v > maximum()) v = maximum();
  input = QString::number(v);
}

}  // namespace tolvane
