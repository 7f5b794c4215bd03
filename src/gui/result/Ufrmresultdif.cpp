#include "result/Ufrmresultdif.h"

#include "common/QtText.h"
#include "result/ResultList.h"
#include "result/Ufrmresult.h"

namespace tolvane {
namespace {

constexpr uint32_t kOwnerGreen = 0x00AA00;  // RGB 0, 170, 0

}  // namespace

TfrmResultDif::TfrmResultDif(TfrmResult* owner, const std::vector<TfrmResult*>& windows)
    : QDialog(owner), owner_(owner), windows_(windows.begin(), windows.end()) {
  setObjectName(QStringLiteral("frmResultDif"));
  setWindowTitle(Q("差分検索"));
  vfgResult = MakeResultList(this);
  GridStore& g = vfgResult->Store();
  FillResultList(g, windows_);
  FitResultListColumns(vfgResult);
  // Every entry with the opener's date and time, the opener's own included.
  const std::string mine = owner_->DateTimeText();
  for (size_t k = 1; k <= windows_.size(); ++k) {
    if (!windows_[k - 1] || windows_[k - 1]->DateTimeText() != mine) continue;
    for (int c : {1, 2}) {
      g.SetRow(static_cast<int>(k));
      g.SetCol(c);
      g.SetCellBackColor(kOwnerGreen);
    }
  }
  connect(vfgResult, &QAbstractItemView::doubleClicked, this, [this] { vfgResultDblClick(); });
}

void TfrmResultDif::vfgResultDblClick() {
  TfrmResult* other = ChosenResultWindow(vfgResult->Store(), windows_);
  if (!other) return;
  // The dialog closes first; the comparison shows its progress in the
  // owner's status bar, where Esc stops it.
  accept();
  if (owner_->MarkDifferencesWith(*other)) BringToFront(other);
}

}  // namespace tolvane
