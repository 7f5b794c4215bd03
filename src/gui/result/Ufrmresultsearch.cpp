/*
 * Fills a dialog's grid with the open result windows; a double click on a row brings that window
 * to the front and closes the dialog.
 */
#include "result/Ufrmresultsearch.h"

#include "common/QtText.h"
#include "result/ResultList.h"
#include "result/Ufrmresult.h"

namespace tolvane {

TfrmResultSearch::TfrmResultSearch(QWidget* owner, const std::vector<TfrmResult*>& windows)
    : QDialog(owner), windows_(windows.begin(), windows.end()) {
  setObjectName(QStringLiteral("frmResultSearch"));
  setWindowTitle(Q("結果画面検索"));
  vfgResult = MakeResultList(this);
  FillResultList(vfgResult->Store(), windows_);
  FitResultListColumns(vfgResult);
  connect(vfgResult, &QAbstractItemView::doubleClicked, this, [this] { vfgResultDblClick(); });
}

void TfrmResultSearch::vfgResultDblClick() {
  // When no window comes back for the chosen row, nothing happens and the dialog stays open.
  if (TfrmResult* w = ChosenResultWindow(vfgResult->Store(), windows_)) {
    BringToFront(w);
    accept();
  }
}

}  // namespace tolvane
