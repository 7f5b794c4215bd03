#pragma once
// The list of every session with its state and settings: add, edit, remove,
// connect and disconnect sessions, and pick the one the editor uses.
#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <functional>
#include <map>
#include <vector>

#include "common/Actions.h"
#include "data/cAdoSessions.h"
#include "result/GridView.h"

namespace tolvane {

class TfrmConnectSetting;

// The commands of the window, in the order of its action table.
enum class ConnectListAction {
  acEditAdd, acEditUpdate, acEditDelete, acConnectConnect, acConnectDisconnect, Count
};

class TfrmConnectList : public QDialog {
  Q_OBJECT
 public:
  TfrmConnectList(QWidget* owner, cBrenmoSessions& sessions);

  GridView* VSFlexGrid1;
  QPushButton* btnEditAdd;
  QPushButton* btnEditUpdate;
  QPushButton* btnEditDelete;
  QPushButton* btnConnectConnect;
  QPushButton* btnConnectDisconnect;
  QPushButton* btnOk;
  QAction* Action(ConnectListAction id) const { return actions_[id]; }

  void acEditAddExecute();
  void acEditUpdateExecute();
  void acEditDeleteExecute();
  void acConnectConnectExecute();
  void acConnectDisconnectExecute();
  void FormShow();
  void FormClose();
  // The current row's session number, -1 on the header row.
  int CurrentNumber();


 protected:
  void showEvent(QShowEvent* e) override;
  void done(int r) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void LayoutGrid();
  void FillGrid();
  void EnableActions();
  void Refresh();
  void FitGrid();

  cBrenmoSessions& sessions_;
  ActionSet<ConnectListAction> actions_;
  std::vector<int> numbers_;  // the session number of each row, from row 1
};

}  // namespace tolvane
