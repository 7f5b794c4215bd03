/*
 * Builds the frame that the schema list windows share: a fixed tool bar, a grid as the central
 * widget and a one-panel status bar. Subclasses call InitGrid with the header, then FillGrid with
 * the rows, then ShowCount, because the count is read back from the grid's row total.
 */
#include "schema/SchemaListWindow.h"

#include <QApplication>
#include <QStatusBar>

#include "common/QtText.h"
#include "platform/Encoding.h"

namespace tolvane {

SchemaListWindow::SchemaListWindow(QWidget* owner, const char* objectName, const char* statusName,
                                   const char* statusDesign)
    : QMainWindow(owner, Qt::Window) {
  setObjectName(QString::fromLatin1(objectName));
  setAttribute(Qt::WA_DeleteOnClose);
  ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  // The grid fills what the tool bar and the status bar leave.
  grid_ = new GridView(this);
  grid_->setObjectName(QStringLiteral("VSFlexGrid1"));
  setCentralWidget(grid_);
  auto* status = new QStatusBar(this);
  status->setObjectName(QString::fromLatin1(statusName));
  panel_ = new QLabel(Q(statusDesign), status);
  status->addWidget(panel_, 1);
  setStatusBar(status);
  KeepStatusPanels(this);
}

void SchemaListWindow::InitGrid(const ListRow& header) {
  GridStore& g = Grid();
  // Until FillGrid runs, only the header row exists, and the header's length sets the column
  // count.
  g.SetRows(1);
  g.SetCols(static_cast<int>(header.size()));
  g.SetEditMaxLength(32767);
  for (size_t c = 0; c < header.size(); ++c) SetCellText(g, 0, static_cast<int>(c), header[c]);
  g.SetColAlignment(0, kAlignCenterCenter);
  g.Select(0, 0, 0, g.Cols() - 1);
  g.SetFillStyle(1);
  g.SetCellAlignment(kAlignCenterCenter);
}

void SchemaListWindow::FillGrid(const std::vector<ListRow>& rows) {
  GridStore& g = Grid();
  // No painting until the whole list is in.
  g.SetRedraw(false);
  // The extra row keeps row 0 for the header: 5 list rows give 6 grid rows.
  g.SetRows(static_cast<int>(rows.size()) + 1);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      SetCellText(g, static_cast<int>(r + 1), static_cast<int>(c), rows[r][c]);
  g.SetEditMaxLength(32767);
  // Columns 1 to the last are sized to their text as the view measures it, and column 0 keeps its
  // width.
  g.AutoSize(1, g.Cols() - 1, [this](std::string_view t) { return grid_->MeasureTwips(t); });
  g.SetRedraw(true);
}

void SchemaListWindow::ShowCount() {
  // Row 0 is the header, so a grid of 6 rows reports 5.
  panel_->setText(ToQ(std::to_string(Grid().Rows() - 1) + std::string("件処理しました。")));
}

std::string SchemaListWindow::SessionCaption(const cAdoSession& session) {
  return "tolvane [" + session.GetName() + "] - [" + session.GetDataSource() + "] ";
}

bool SchemaListWindow::GridHasFocus() const {
  QWidget* focus = QApplication::focusWidget();
  // A focused child of the grid, such as a cell editor, also counts as focus on the grid.
  return focus && (focus == grid_ || grid_->isAncestorOf(focus));
}

void SchemaListWindow::acEditCopyExecute() {
  if (GridHasFocus()) CopySelection(Grid());
}

}  // namespace tolvane
