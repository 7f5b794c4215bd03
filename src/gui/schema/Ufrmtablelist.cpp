/*
 * Lists the tables of one session's database and opens field lists as child windows of this list.
 * Open reads the tables off the window's thread and builds the window only after the read returns.
 * The window keeps the catalog and a weak token of the session. Through that token, Session
 * reports whether the session still exists before a field list is opened.
 */
#include "schema/Ufrmtablelist.h"

#include <QMenuBar>

#include "common/MessageBoxes.h"
#include "common/QtText.h"
#include "platform/Exceptions.h"
#include "schema/Ufrmfieldlist.h"

namespace tolvane {

using enum TableListAction;

TfrmTableList* TfrmTableList::Open(QWidget* waitIn, QWidget* owner, cAdoSession& session) {
  auto read = ReadCatalog<CatalogTables>(waitIn, "テーブル一覧を読み込み中…", session,
                                         [](cAdox& catalog) { return catalog.GetTables(); });
  if (!read) return nullptr;
  return new TfrmTableList(owner, session, std::move(read->second), read->first);
}

TfrmTableList::TfrmTableList(QWidget* owner, cAdoSession& session, std::shared_ptr<cAdox> catalog,
                             const CatalogTables& tables)
    : SchemaListWindow(owner, "frmTableList", "stsTableList", "ﾃｰﾌﾞﾙ数"), catalog_(std::move(catalog)) {
  resize(420, 520);
  BuildActions();
  SetCaption(session);
  InitGrid(TableListHeader());
  FillGrid(tables);
  ShowCount();
  // Session() returns session_ only while this token has not expired.
  session_ = &session;
  alive_ = session.AliveToken();
}

TfrmTableList::~TfrmTableList() = default;

namespace {

// Every command of the window: caption, hint, shortcut and icon.
constexpr auto kActions = std::to_array<ActionDef<TableListAction>>({
    {acFileClose, "acFileClose", "閉じる(&X)", "閉じる", "", "window-close", "X"},
    {acEditCopy, "acEditCopy", "コピー(&C)", "ｺﾋﾟｰ", "Ctrl+C", "edit-copy", "C"},
    {acDispField, "acDispField", "フィールド一覧(&L)", "ﾌｨｰﾙﾄﾞ一覧", "Ctrl+L", "view-list-details", "L"},
});
static_assert(InEnumOrder(kActions));

}  // namespace

void TfrmTableList::BuildActions() {
  actions_.Make(this, kActions);
  connect(actions_[acFileClose], &QAction::triggered, this, &QWidget::close);
  connect(actions_[acEditCopy], &QAction::triggered, this, [this] { acEditCopyExecute(); });
  connect(actions_[acDispField], &QAction::triggered, this, [this] { acDispFieldExecute(); });

  menuBar()->addMenu(Q("ﾌｧｲﾙ(&F)"))->addAction(actions_[acFileClose]);
  menuBar()->addMenu(Q("編集(&E)"))->addAction(actions_[acEditCopy]);
  menuBar()->addMenu(Q("表示(&D)"))->addAction(actions_[acDispField]);
  ToolBar1->addAction(actions_[acFileClose]);
  ToolBar1->addSeparator();
  ToolBar1->addAction(actions_[acEditCopy]);
  ToolBar1->addSeparator();
  ToolBar1->addAction(actions_[acDispField]);
  AttachPopup(grid_, "pupTableList", {actions_[acEditCopy], nullptr, actions_[acDispField]});
}

void TfrmTableList::SetCaption(const cAdoSession& session) {
  setWindowTitle(ToQ(SessionCaption(session)));
}

void TfrmTableList::FillGrid(const CatalogTables& tables) {
  std::vector<ListRow> rows;
  rows.reserve(tables.size());
  for (size_t i = 0; i < tables.size(); ++i) rows.push_back(TableListRow(i, tables[i]));
  SchemaListWindow::FillGrid(rows);
}

std::vector<TfrmFieldList*> TfrmTableList::FieldLists() const {
  std::vector<TfrmFieldList*> out;
  // Only direct children are searched. Each field list is found through Qt parenting because
  // acDispFieldExecute makes this window its owner.
  for (auto* w : findChildren<TfrmFieldList*>(QString(), Qt::FindDirectChildrenOnly)) out.push_back(w);
  return out;
}

void TfrmTableList::acDispFieldExecute() {
  GridStore& g = Grid();
  // The text in column 1 of the current row is the table name passed to the field list.
  const std::string table = GetCellText(g, g.Row(), 1);
  cAdoSession* session = Session();
  // If the session was removed or replaced after this list opened, the user is warned and no field
  // list opens.
  if (!session) {
    MsgWarningOwner(std::string("このテーブル一覧のセッションは削除されました。"), this);
    return;
  }
  try {
    // This window both shows the wait and owns the new field list. A null result means the user
    // stopped waiting, and nothing is shown.
    if (TfrmFieldList* w = TfrmFieldList::Open(this, this, table, *session)) w->show();
  } catch (const std::exception& e) {
    // Catalog failures, such as an unknown table, are shown in a message instead of leaving this
    // handler.
    ShowException(e.what());
  }
}

}  // namespace tolvane
