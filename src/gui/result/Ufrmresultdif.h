#pragma once
// Compares the result window that opened it with another one: the list of
// open result windows with the opener's entries in green; a double click
// marks the cells in which the two differ, red in both, brings the other
// window to the front and closes the list.
#include <QDialog>
#include <QPointer>
#include <vector>

#include "result/GridView.h"

namespace tolvane {

class TfrmResult;

class TfrmResultDif : public QDialog {
  Q_OBJECT
 public:
  // windows: the open result windows in a stable order.
  TfrmResultDif(TfrmResult* owner, const std::vector<TfrmResult*>& windows);
  GridView* vfgResult;
  void vfgResultDblClick();

 private:
  TfrmResult* owner_;
  std::vector<QPointer<TfrmResult>> windows_;
};

}  // namespace tolvane
