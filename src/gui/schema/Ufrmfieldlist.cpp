/*
 * Shows the columns of one table in a schema list window and copies the selected rows as
 * table-qualified names. Open first reads the columns on a background thread and builds the window
 * only after that read returns. The window keeps the catalog and fills itself in this order:
 * actions, caption, header, rows, count.
 */
#include "schema/Ufrmfieldlist.h"

#include <QMenuBar>

#include "common/QtText.h"
#include "platform/Clipboard.h"

namespace tolvane {

using enum FieldListAction;

TfrmFieldList* TfrmFieldList::Open(QWidget* waitIn, QWidget* owner, const std::string& tableName,
                                   const cAdoSession& session) {
  auto read = ReadCatalog<CatalogColumns>(waitIn, "フィールド一覧を読み込み中…", session,
                                          [tableName](cAdox& catalog) { return catalog.GetColumns(tableName); });
  // Null means the user stopped waiting. A failing read raises out of ReadCatalog before any
  // window exists.
  if (!read) return nullptr;
  return new TfrmFieldList(owner, tableName, session, std::move(read->second), read->first);
}

TfrmFieldList::TfrmFieldList(QWidget* owner, const std::string& tableName, const cAdoSession& session,
                             std::shared_ptr<cAdox> catalog, const CatalogColumns& columns)
    : SchemaListWindow(owner, "frmFieldList", "stsFieldList", "ﾌｨｰﾙﾄﾞ数"), catalog_(std::move(catalog)) {
  // Its designed place and size, not centred on the table list.
  setGeometry(160, 120, 520, 440);
  BuildActions();
  SetCaption(session, tableName);
  InitGrid(FieldListHeader());
  FillGrid(columns);
  ShowCount();
  tableName_ = tableName;
}

TfrmFieldList::~TfrmFieldList() = default;

namespace {

// Every command of the window: caption, hint, shortcut and icon.
constexpr auto kActions = std::to_array<ActionDef<FieldListAction>>({
    {acFileClose, "acFileClose", "閉じる(&X)", "閉じる", "", "window-close", "X"},
    {acEditCopy, "acEditCopy", "ｺﾋﾟｰ(&C)", "ｺﾋﾟｰ", "Ctrl+C", "edit-copy", "C"},
    {acEditFieldCopy, "acEditFieldCopy", "ﾌｨｰﾙﾄﾞｺﾋﾟｰ", "ﾌｨｰﾙﾄﾞｺﾋﾟｰ", "", "edit-paste", "F"},
});
// Checked at compile time, so that indexing actions_ by an enum value finds that value's own
// entry.
static_assert(InEnumOrder(kActions));

}  // namespace

void TfrmFieldList::BuildActions() {
  actions_.Make(this, kActions);
  connect(actions_[acFileClose], &QAction::triggered, this, &QWidget::close);
  connect(actions_[acEditCopy], &QAction::triggered, this, [this] { acEditCopyExecute(); });
  connect(actions_[acEditFieldCopy], &QAction::triggered, this, [this] { acEditFieldCopyExecute(); });

  menuBar()->addMenu(Q("ﾌｧｲﾙ(&F)"))->addAction(actions_[acFileClose]);
  auto* edit = menuBar()->addMenu(Q("編集(&E)"));
  edit->addAction(actions_[acEditCopy]);
  edit->addAction(actions_[acEditFieldCopy]);
  ToolBar1->addAction(actions_[acFileClose]);
  ToolBar1->addSeparator();
  ToolBar1->addAction(actions_[acEditCopy]);
  ToolBar1->addAction(actions_[acEditFieldCopy]);
  // The grid's context menu has the two copy commands but not close.
  AttachPopup(grid_, "pupFieldList", {actions_[acEditCopy], actions_[acEditFieldCopy]});
}

void TfrmFieldList::SetCaption(const cAdoSession& session, const std::string& tableName) {
  // For example, session "a" on data source "b" with table "T" gives the caption "tolvane [a] -
  // [b] - [T] ".
  setWindowTitle(ToQ(SessionCaption(session) + "- [" + tableName + "] "));
}

void TfrmFieldList::FillGrid(const CatalogColumns& columns) {
  std::vector<ListRow> rows;
  rows.reserve(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) rows.push_back(FieldListRow(i, columns[i]));
  SchemaListWindow::FillGrid(rows);
}

void TfrmFieldList::acEditFieldCopyExecute() {
  if (!GridHasFocus()) return;
  GridStore& g = Grid();
  // Row and RowSel can be in either order, so the span is sorted first: a selection from row 7 up
  // to row 4 copies rows 4 to 7.
  const int r1 = std::min(g.Row(), g.RowSel());
  const int r2 = std::max(g.Row(), g.RowSel());
  std::string text;
  // Each line is the table name, a dot and the text of column 1, and it ends with a comma and
  // CRLF. Table T with fields A and B gives "T.A,\r\nT.B,\r\n", with a comma after the last line
  // too.
  for (int r = r1; r <= r2; ++r) text += tableName_ + "." + GetCellText(g, r, 1) + ",\r\n";
  Clipboard().SetText(text);
}

}  // namespace tolvane
