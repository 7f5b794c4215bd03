#pragma once
// The list of open result windows (number, date and time, memo); a double
// click brings that window to the front and closes the list.
#include <QDialog>
#include <QPointer>
#include <vector>

#include "result/GridView.h"

namespace tolvane {

class TfrmResult;

class TfrmResultSearch : public QDialog {
  Q_OBJECT
 public:
  TfrmResultSearch(QWidget* owner, const std::vector<TfrmResult*>& windows);
  GridView* vfgResult;
  void vfgResultDblClick();

 private:
  std::vector<QPointer<TfrmResult>> windows_;
};

}  // namespace tolvane
