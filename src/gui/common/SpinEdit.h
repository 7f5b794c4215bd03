#pragma once
// A spin field for whole numbers: a value set from the program is clamped
// to the range at once; a typed value may pass out of range while it is
// being typed and is clamped to the nearest bound when the field loses the
// focus (or Enter is pressed); text that forms no number reads as the
// minimum.
#include <QSpinBox>

namespace tolvane {

class SpinEdit : public QSpinBox {
  Q_OBJECT
 public:
  explicit SpinEdit(QWidget* parent = nullptr);

 protected:
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;
};

}  // namespace tolvane
