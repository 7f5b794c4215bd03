#pragma once
// The list of open result windows that the result search and the difference
// dialogs show: running number, date and time, memo.
#include <QPointer>
#include <vector>

#include "result/GridView.h"

class QDialog;

namespace tolvane {

class TfrmResult;

// Makes the dialog a fixed box around a 394 x 260 list, filled by one read-only grid that
// selects whole rows, with the header row and the three columns set up.
GridView* MakeResultList(QDialog* dialog);

// One row per window, in the given order: k, its date and time, its memo.
void FillResultList(GridStore& grid, const std::vector<QPointer<TfrmResult>>& windows);

// Widens every column of the list to its longest text.
void FitResultListColumns(GridView* list);

// The first window, in list order, whose date and time equal the text of
// column 1 of the list's current row byte for byte; nullptr when there is
// none (the header row, or a window closed meanwhile).
TfrmResult* ChosenResultWindow(GridStore& grid, const std::vector<QPointer<TfrmResult>>& windows);

// Restores the window if it is minimised and brings it to the front.
void BringToFront(TfrmResult* window);

}  // namespace tolvane
