#pragma once
// A status panel's label: shows as much of its text as fits, with "…" at the
// start for the part that does not, and never asks its window to grow for
// a long text. text() stays the whole text.
#include <QLabel>

namespace tolvane {

class ElidedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;
  // The text as it is drawn now.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

}  // namespace tolvane
