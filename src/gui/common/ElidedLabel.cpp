/*
 * Leaves the label's width to the layout: the horizontal size policy is Ignored, and both size
 * hints are only as wide as an ellipsis. paintEvent draws the text cut from the left to fit the
 * current contents width.
 */
#include "common/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace tolvane {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  // Ignored lets the layout size the label however it likes, whatever the length of the text.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const {
  // Room for the ellipsis; the rest is whatever the layout gives.
  return {fontMetrics().horizontalAdvance(QChar(0x2026)) + 2 * margin(), QLabel::minimumSizeHint().height()};
}

// The width is the ellipsis width from minimumSizeHint; the height is QLabel's own.
QSize ElidedLabel::sizeHint() const { return {minimumSizeHint().width(), QLabel::sizeHint().height()}; }

QString ElidedLabel::ShownText() const {
  const int width = contentsRect().width() - 2 * margin();
  // ElideLeft keeps the end of the text. A negative width is clamped to 0.
  return fontMetrics().elidedText(text(), Qt::ElideLeft, std::max(0, width));
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The margin is taken off every side, matching the width that ShownText elides to.
  const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  style()->drawItemText(&p, r, static_cast<int>(alignment()), palette(), isEnabled(), ShownText(),
                        foregroundRole());
}

}  // namespace tolvane
