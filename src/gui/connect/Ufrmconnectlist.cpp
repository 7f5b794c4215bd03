/*
 * Builds and runs the session list dialog. Five actions carry every command; the buttons and the
 * context menu only trigger them, and each button mirrors its action's enabled state. The grid is
 * rebuilt in a fixed order: header layout, rows, action states, then the width fit. numbers_ maps
 * each data row to its session number, so CurrentNumber turns the current row into a number for
 * the handlers. Any close that passes through done makes the current row's session the active one.
 */
#include "connect/Ufrmconnectlist.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <QVBoxLayout>

#include "common/Actions.h"
#include "common/ConnectWait.h"
#include "common/MessageBoxes.h"
#include "common/QtPlatform.h"
#include "common/QtText.h"
#include "common/Services.h"
#include "common/WindowKinds.h"
#include "connect/Ufrmconnectsetting.h"
#include "settings/Fbrenmoini.h"

namespace tolvane {

using enum ConnectListAction;


namespace {

// Every command of the window: caption, hint, shortcut and icon.
constexpr auto kActions = std::to_array<ActionDef<ConnectListAction>>({
    {acEditAdd, "acEditAdd", "追加(&A)", "追加", "", "", "", "編集"},
    {acEditUpdate, "acEditUpdate", "編集(&E)", "編集", "", "", "", "編集"},
    {acEditDelete, "acEditDelete", "削除(&D)", "削除", "", "", "", "編集"},
    {acConnectConnect, "acConnectConnect", "接続(&C)", "接続", "", "", "", "接続"},
    {acConnectDisconnect, "acConnectDisconnect", "切断(&I)", "切断", "", "", "", "接続"},
});
// Fails the build unless InEnumOrder holds for the table, tying its rows to the enum's order that
// indexing by action uses.
static_assert(InEnumOrder(kActions));

}  // namespace

TfrmConnectList::TfrmConnectList(QWidget* owner, cBrenmoSessions& sessions)
    : QDialog(owner), sessions_(sessions) {
  setObjectName(QStringLiteral("frmConnectList"));
  setWindowTitle(Q("接続リスト"));
  VSFlexGrid1 = new GridView(this);
  VSFlexGrid1->setObjectName(QStringLiteral("VSFlexGrid1"));
  VSFlexGrid1->Model()->SetEditable(false);
  VSFlexGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  VSFlexGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  // Both the grid and its viewport are filtered: key presses arrive at the grid, mouse double
  // clicks at the viewport.
  VSFlexGrid1->installEventFilter(this);
  VSFlexGrid1->viewport()->installEventFilter(this);

  actions_.Make(this, kActions);
  connect(actions_[acEditAdd], &QAction::triggered, this, [this] { acEditAddExecute(); });
  connect(actions_[acEditUpdate], &QAction::triggered, this, [this] { acEditUpdateExecute(); });
  connect(actions_[acEditDelete], &QAction::triggered, this, [this] { acEditDeleteExecute(); });
  connect(actions_[acConnectConnect], &QAction::triggered, this, [this] { acConnectConnectExecute(); });
  connect(actions_[acConnectDisconnect], &QAction::triggered, this,
          [this] { acConnectDisconnectExecute(); });

  auto button = [this](const QString& text, ConnectListAction action) {
    auto* b = new QPushButton(text, this);
    QAction* a = actions_[action];
    connect(b, &QPushButton::clicked, a, &QAction::trigger);
    // Each button follows its action's enabled state, so EnableActions only has to touch the
    // actions.
    connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
    return b;
  };
  btnEditAdd = button(Q("追加(&A)..."), acEditAdd);
  btnEditUpdate = button(Q("編集(&E)..."), acEditUpdate);
  btnEditDelete = button(Q("削除(&D)"), acEditDelete);
  btnConnectConnect = button(Q("接続(&C)"), acConnectConnect);
  btnConnectDisconnect = button(Q("切断(&I)"), acConnectDisconnect);
  btnOk = new QPushButton(Q("選択(&S)"), this);
  // 選択 closes with Accepted; done then records the current row's session as the active one.
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout();
  for (QPushButton* b : {btnEditAdd, btnEditUpdate, btnEditDelete, btnConnectConnect, btnConnectDisconnect})
    buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(btnOk);
  auto* main = new QVBoxLayout(this);
  main->addWidget(VSFlexGrid1);
  main->addLayout(buttons);
  // Comes after the layout is set, so that the fixed-size constraint reaches it.
  MakeFixedDialog(this);

  VSFlexGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(VSFlexGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    QMenu m(this);
    m.setObjectName(QStringLiteral("pupConnectList"));
    m.addAction(actions_[acConnectConnect]);
    m.addAction(actions_[acConnectDisconnect]);
    m.addSeparator();
    // These two entries carry their own '...' captions and only trigger the action, so the edit
    // entry copies the action's enabled state when the menu is built, on each request.
    m.addAction(Q("追加(&A)..."), actions_[acEditAdd], &QAction::trigger);
    m.addAction(Q("編集(&E)..."), actions_[acEditUpdate], &QAction::trigger)
        ->setEnabled(actions_[acEditUpdate]->isEnabled());
    m.addAction(actions_[acEditDelete]);
    m.exec(VSFlexGrid1->viewport()->mapToGlobal(p));
  });

  // Same order as Refresh: the columns must exist before rows fill them, and FitGrid measures the
  // widths FillGrid sets.
  LayoutGrid();
  FillGrid();
  EnableActions();
  FitGrid();
}


void TfrmConnectList::LayoutGrid() {
  GridStore& g = VSFlexGrid1->Store();
  g.SetCols(8);
  g.SetRows(1);
  // Column 0 is hidden and unlabelled; the seven headers go into columns 1 to 7.
  g.SetColHidden(0, true);
  const char* headers[] = {"ｾｯｼｮﾝID", "接続", "接続名", "ﾃﾞｰﾀｿｰｽ", "ﾃﾞｰﾀｿｰｽﾀｲﾌﾟ", "ﾕｰｻﾞ名", "ﾊﾟｽﾜｰﾄﾞ"};
  for (int c = 1; c <= 7; ++c) SetCellText(g, 0, c, headers[c - 1]);
  g.Select(0, 0, 0, g.Cols() - 1);
  g.SetFillStyle(1);
  g.SetCellAlignment(kAlignCenterCenter);
}

void TfrmConnectList::FillGrid() {
  const std::vector<SessionRow> rows = sessions_.ListSessions();
  numbers_.clear();
  // With no sessions, only the current row goes to the header. Refresh after the last delete runs
  // LayoutGrid first, which has already cut the grid to the header row.
  if (rows.empty()) {
    VSFlexGrid1->Store().SetRow(0);
    return;
  }
  GridStore& g = VSFlexGrid1->Store();
  g.Clear(1, 1);
  // One row per session plus the header; row i + 1 holds rows[i], matching numbers_[i].
  g.SetRows(static_cast<int>(rows.size()) + 1);
  for (size_t i = 0; i < rows.size(); ++i) {
    const SessionRow& s = rows[i];
    const std::string cells[] = {std::to_string(s.number), s.StateText(), s.name, s.dataSource,
                                 s.typeName, s.userId, s.password};
    for (int c = 1; c <= 7; ++c) SetCellText(g, static_cast<int>(i) + 1, c, cells[c - 1]);
    numbers_.push_back(s.number);
  }
  // Widths are measured in twips by the view, the unit the store keeps.
  g.AutoSize(1, g.Cols() - 1, [this](std::string_view t) { return VSFlexGrid1->MeasureTwips(t); });
  // Connecting writes "接続中" later: the column has room for it from the start.
  g.SetColWidth(2, std::max(g.ColWidth(2), VSFlexGrid1->MeasureTwips(std::string("接続中"))));
  // The first session becomes current; FormShow moves to the active one when the dialog is shown.
  g.Select(1, 1, 1, 1);
}

void TfrmConnectList::FitGrid() {
  // The designed size, wider when the columns need it (up to the screen), so
  // that the password column is in view when the dialog opens.
  GridView* v = VSFlexGrid1;
  // Starts from the frame on both sides and room for a vertical scroll bar, then adds the visible
  // header and columns in pixels.
  int needed = 2 * v->frameWidth() + v->verticalScrollBar()->sizeHint().width();
  if (v->verticalHeader()->isVisible()) needed += v->verticalHeader()->width();
  for (int c = 0; c < v->Model()->columnCount(); ++c)
    if (!v->isColumnHidden(c)) needed += v->columnWidth(c);
  int limit = 1200;
  // The limit is the screen's usable width less 60, never under 600, or 1200 when the dialog has
  // no screen.
  if (const QScreen* s = screen()) limit = std::max(600, s->availableGeometry().width() - 60);
  if (needed > limit) {
    // Too wide for the screen: the widest column gives way (its texts are
    // elided) so that the columns after it stay in view.
    int widest = -1;
    for (int c = 0; c < v->Model()->columnCount(); ++c)
      if (!v->isColumnHidden(c) && (widest < 0 || v->columnWidth(c) > v->columnWidth(widest))) widest = c;
    if (widest >= 0) {
      // Shrinks by the excess but keeps at least 80 pixels. With needed 1500, limit 1240 and a
      // widest column of 400, the column becomes 140 and needed becomes 1240.
      const int width = std::max(80, v->columnWidth(widest) - (needed - limit));
      needed -= v->columnWidth(widest) - width;
      // Store widths are in twips, so the pixel width is converted first.
      v->Store().SetColWidth(widest + 1, PixelsToTwips(v, width));
    }
  }
  // Clamped to 600 to limit: a narrow table still opens 600 wide, and one still too wide stops at
  // the limit and scrolls.
  v->setMinimumSize(std::clamp(needed, 600, limit), 250);
}

void TfrmConnectList::EnableActions() {
  // Add is always on; the other four need at least one session, whichever row is current.
  const bool any = sessions_.GetCount() > 0;
  actions_[acEditAdd]->setEnabled(true);
  for (ConnectListAction n : {acEditDelete, acEditUpdate, acConnectConnect, acConnectDisconnect})
    actions_[n]->setEnabled(any);
}

void TfrmConnectList::Refresh() {
  LayoutGrid();
  FillGrid();
  EnableActions();
  FitGrid();
}

int TfrmConnectList::CurrentNumber() {
  GridStore& g = VSFlexGrid1->Store();
  g.SetCol(1);  // the number's column becomes current, as when its cell is read
  const int row = g.Row();
  // The header row, or a row beyond the filled list, yields -1.
  if (row < 1 || row > static_cast<int>(numbers_.size())) return -1;
  return numbers_[static_cast<size_t>(row) - 1];
}

void TfrmConnectList::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // FormShow runs after the base show, so the current row is placed each time the dialog appears.
  FormShow();
}

void TfrmConnectList::FormShow() {
  // Walks the rows to the active session's, which becomes the current and
  // the first visible row; without one the last row is current.
  GridStore& g = VSFlexGrid1->Store();
  const int active = sessions_.GetActiveNo();
  // Each row becomes current in turn, so with no match the loop ends on the last row; with no rows
  // nothing changes.
  for (size_t i = 0; i < numbers_.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    g.SetRow(row);
    g.SetCol(1);
    if (numbers_[i] == active) {
      g.SetTopRow(row);
      break;
    }
  }
}

void TfrmConnectList::acConnectConnectExecute() {
  const int no = CurrentNumber();
  // A session already connected is refused with a warning before any lookup.
  if (sessions_.IsConnected(no)) {
    MsgWarning(std::string("既に接続済みです。"));
    return;
  }
  cAdoSession* session = sessions_.Find(no);
  if (!session) {
    Succeeded(sessions_.Connect(no));  // says that there is no such session
    return;
  }
  // The connect runs off the window's thread; a small dialog with
  // キャンセル shows that it waits.
  if (Succeeded(ConnectInBackground(this, *session)))
    SetCellText(VSFlexGrid1->Store(), VSFlexGrid1->Store().Row(), 2, std::string("接続中"));
}

void TfrmConnectList::acConnectDisconnectExecute() {
  const int no = CurrentNumber();
  if (sessions_.IsConnected(no)) {
    // The state cell is cleared only after a successful disconnect.
    if (Succeeded(sessions_.Disconnect(no))) SetCellText(VSFlexGrid1->Store(), VSFlexGrid1->Store().Row(), 2, "");
  } else {
    MsgWarning(std::string("既に切断済みです。"));
  }
}

void TfrmConnectList::acEditAddExecute() {
  TfrmConnectSetting dialog(this, sessions_);
  // After an accepted add, the grid is refilled and its last row, the final entry of ListSessions,
  // is selected and scrolled into view.
  if (RunModal(dialog) == QDialog::Accepted) {
    Refresh();
    GridStore& g = VSFlexGrid1->Store();
    g.Select(g.Rows() - 1, 1, g.Rows() - 1, 1);
    g.ShowCell(g.Rows() - 1, 1);
  }
}

void TfrmConnectList::acEditUpdateExecute() {
  GridStore& g = VSFlexGrid1->Store();
  // The row is taken before the dialog because Refresh rebuilds the grid; it is selected again
  // only if it still exists.
  const int row = g.Row();
  const int no = CurrentNumber();
  // On the header row the number is -1, and the setting dialog then starts empty, as for a new
  // session.
  TfrmConnectSetting dialog(this, no, sessions_);
  if (RunModal(dialog) == QDialog::Accepted) {
    Refresh();
    if (row < g.Rows()) {
      g.Select(row, 1, row, 1);
      g.ShowCell(row, 1);
    }
  }
}

void TfrmConnectList::acEditDeleteExecute() {
  const int no = CurrentNumber();
  const std::string text =
      "ID=" + std::to_string(no) + std::string("のセッションを削除します。よろしいですか？");
  if (MsgYesNo(text, std::string("削除"), MsgIcon::Information) != kIdYes) return;
  // Only a Yes answer reaches the removal and refill.
  sessions_.RemoveSaved(no);
  Refresh();
}

void TfrmConnectList::FormClose() {
  // With no sessions nothing is set; otherwise the current row's number becomes active, or -1 when
  // the header row is current.
  if (sessions_.GetCount() > 0) sessions_.SetActive(CurrentNumber());
}

void TfrmConnectList::done(int r) {
  // FormClose runs before the base done, while the grid is still as the user left it; accept,
  // reject and closing the window all pass through done.
  FormClose();
  QDialog::done(r);
}

bool TfrmConnectList::eventFilter(QObject* o, QEvent* e) {
  // A double click anywhere in the list, on a row or on the empty space
  // below the rows, does what Enter does.
  if (o == VSFlexGrid1->viewport() && e->type() == QEvent::MouseButtonDblClick) {
    acEditUpdateExecute();
    // Returning true keeps the view from its own handling of the double click.
    return true;
  }
  if (o == VSFlexGrid1 && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      acEditUpdateExecute();
      // Enter is consumed here, so it does not reach the dialog's default button.
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

}  // namespace tolvane
