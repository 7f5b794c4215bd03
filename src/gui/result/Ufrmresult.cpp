/*
 * A result window shows one query's records in a grid, with pages for the SQL, the SQL as code and
 * a memo. Each window adds itself to a function-local registry on construction and removes itself
 * on destruction. OpenWindows hands a copy of that registry to the difference dialog. Commands
 * that run as long background tasks hold a Held, which sets busy_ and makes the grid read-only;
 * while busy_ is set, the other grid commands and closing are refused. The constructor calls
 * InitGrid, then FillGrid (which moves the values out and closes the record set), then ShowStatus.
 */
#include "result/Ufrmresult.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QMenuBar>
#include <QTextDocumentFragment>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

#include "common/Actions.h"
#include "common/Dialogs.h"
#include "common/LongTask.h"
#include "common/MessageBoxes.h"
#include "common/QtText.h"
#include "common/Services.h"
#include "excel/Ufrmexcellink.h"
#include "common/WindowKinds.h"
#include "platform/Clipboard.h"
#include "result/GridMasking.h"
#include "result/ResultText.h"
#include "result/Ufrmresultdif.h"
#include "settings/Fbrenmoini.h"

namespace tolvane {

using enum ResultAction;
namespace {

// Read-only pages get the same cream base colour as the grid's alternate rows; the editable memo
// keeps the default.
QPlainTextEdit* CreamEdit(QWidget* parent, const char* name, bool readOnly) {
  auto* e = new QPlainTextEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setReadOnly(readOnly);
  if (readOnly) {
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, QColor(255, 251, 240));
    e->setPalette(pal);
  }
  return e;
}

std::vector<TfrmResult*>& Registry() {
  static std::vector<TfrmResult*> windows;
  return windows;
}

}  // namespace

// Returns a copy, so windows closing later do not change the caller's vector.
std::vector<TfrmResult*> TfrmResult::OpenWindows() { return Registry(); }

TfrmResult::~TfrmResult() {
  auto& all = Registry();
  // The erase-remove pair drops every entry for this window.
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

TfrmResult::TfrmResult(QWidget* owner, QueryResult result, const ResultWindowSettings& settings)
    : QMainWindow(nullptr, Qt::Window), dateTimeText_(std::move(result.dateTimeText)), owner_(owner) {
  // With TaskbarSeparate the window has no owner window and so a taskbar
  // entry of its own (the editor still keeps track of it); otherwise it
  // belongs to the editor window and shares its taskbar entry.
  owned_ = owner && !settings.taskbarSeparate;
  if (owned_) setParent(owner, OwnedWindowFlags());
  setObjectName(QStringLiteral("frmResult"));
  // Closing deletes the window, which runs the destructor and takes it out of the registry.
  setAttribute(Qt::WA_DeleteOnClose);
  Registry().push_back(this);
  resize(792, 666);
  move(0, 138);  // the designed position

  pgTab_ = new QTabWidget(this);
  pgTab_->setObjectName(QStringLiteral("pgTab"));
  grid_ = new GridView(pgTab_);
  grid_->setObjectName(QStringLiteral("VSFlexGrid1"));
  redSql_ = CreamEdit(pgTab_, "redSql", true);
  redSqlCode_ = CreamEdit(pgTab_, "redSqlCode", true);
  redMemo_ = CreamEdit(pgTab_, "redMemo", false);
  // The Tab key types into the memo instead of moving focus.
  redMemo_->setTabChangesFocus(false);
  pgTab_->addTab(grid_, Q("実行結果"));
  pgTab_->addTab(redSql_, Q("実行SQL"));
  pgTab_->addTab(redSqlCode_, Q("SQLｺｰﾄﾞ"));
  pgTab_->addTab(redMemo_, Q(" メモ"));
  setCentralWidget(pgTab_);

  auto* status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("stsResult"));
  panels_[0] = new QLabel(Q("処理件数"), status);
  panels_[1] = new QLabel(Q("実行日時"), status);
  // Panel 0 takes what panel 1 leaves.
  status->addWidget(panels_[0], 1);
  status->addPermanentWidget(panels_[1]);
  setStatusBar(status);
  KeepStatusPanels(this);

  BuildActions();
  BuildMenus();

  setWindowTitle(ToQ(ResultCaption(result)));
  RecordSet& set = result.records;
  // The count is read before FillGrid, which takes the columns and closes the set.
  const int count = set.RecordCount();
  // InitGrid sizes the grid to RecordCount+1 rows and FieldCount+1 columns, which FillGrid then
  // fills; the order matters.
  InitGrid(set);
  FillGrid(set, settings.dispNull);
  redSql_->setPlainText(ToQ(result.sql));
  redMemo_->setPlainText(ToQ(ResultMemoText(result.sql)));
  const SqlCodeStyle& code = settings.code;
  redSqlCode_->setPlainText(
      ToQ(MakeSqlCode(result.sql, code.variable, code.merge, code.period, code.siege, code.closeSpace)));
  ShowStatus(count);
}


void TfrmResult::showEvent(QShowEvent* e) {
  // Before the window is mapped, so that the window manager never lists it.
  if (owned_) SkipTaskbar(this);
  QMainWindow::showEvent(e);
}

QString TfrmResult::StatusText(int panel) const { return panels_[panel]->text(); }

namespace {

// Every command of the window: caption, hint, shortcut and icon.
constexpr auto kActions = std::to_array<ActionDef<ResultAction>>({
    {acFileTextSave, "acFileTextSave", "ﾃｷｽﾄ保存(&S)", "ﾃｷｽﾄ保存", "Ctrl+S", "document-save-as", "S"},
    {acFileClose, "acFileClose", "閉じる(&X)", "閉じる", "", "system-log-out", "X"},
    {acEditCopy, "acEditCopy", "ｺﾋﾟｰ(&C)", "ｺﾋﾟｰ", "Ctrl+C", "edit-copy", "C"},
    {acEditCopyWithField, "acEditCopyWithField", "ﾌｨｰﾙﾄﾞ名を含んでｺﾋﾟｰ(&O)", "ﾌｨｰﾙﾄﾞ名を含んでｺﾋﾟｰ", "Ctrl+O",
        "edit-select-all", "FC"},
    {acEditCensoredWords, "acEditCensoredWords", "伏字変換(&W)", "伏字変換", "Ctrl+W", "dialog-password", "※"},
    {acEditDif, "acEditDif", "差分検索(&D)", "差分検索", "Ctrl+D", "edit-find-replace", "D"},
    {acExcelExcel, "acExcelExcel", "ｴｸｾﾙ連携(&E)", "ｴｸｾﾙ連携", "", "x-office-spreadsheet", "E"},
    {acWindowEditorTop, "acWindowEditorTop", "エディターウィンドウ表示(&E)", "エディターウィンドウ表示", "Ctrl+E",
        "go-home", "W"},
    {acEditCutText, "acEditCutText", "切り取り(&T)", "切り取り|選択部分を切り取り、クリップボードに送る", "Ctrl+X",
        "edit-cut", "T"},
    {acEditCopyText, "acEditCopyText", "コピー(&C)", "コピー|選択範囲をクリップボードにコピー", "Ctrl+C",
        "edit-copy", "C"},
    {acEditPasteText, "acEditPasteText", "貼り付け(&P)", "貼り付け|クリップボードの内容を貼り付ける", "Ctrl+V",
        "edit-paste", "P"},
});
// Checks that the table is in enum order, so that actions_[n] finds the action for enum value n.
static_assert(InEnumOrder(kActions));

}  // namespace

void TfrmResult::BuildActions() {
  actions_.Make(this, kActions);
  // The text commands act inside the memo and the SQL pages, whose own
  // editing keys do the same; their shortcuts are shown in the pop-up menus.
  for (ResultAction n : {acEditCutText, acEditCopyText, acEditPasteText})
    actions_[n]->setShortcutContext(Qt::WidgetShortcut);
  connect(actions_[acFileClose], &QAction::triggered, this, &QWidget::close);
  connect(actions_[acEditCopy], &QAction::triggered, this, [this] { acEditCopyExecute(); });
  connect(actions_[acWindowEditorTop], &QAction::triggered, this,
          [this] { acWindowEditorTopExecute(); });
  connect(actions_[acEditCopyWithField], &QAction::triggered, this,
          [this] { acEditCopyWithFieldExecute(); });
  connect(actions_[acEditCensoredWords], &QAction::triggered, this,
          [this] { acEditCensoredWordsExecute(); });
  connect(actions_[acFileTextSave], &QAction::triggered, this, [this] { acFileTextSaveExecute(); });
  connect(actions_[acEditDif], &QAction::triggered, this, [this] { acEditDifExecute(); });
  connect(actions_[acExcelExcel], &QAction::triggered, this, [this] { acExcelExcelExecute(); });
  connect(actions_[acEditCutText], &QAction::triggered, redMemo_, &QPlainTextEdit::cut);
  connect(actions_[acEditPasteText], &QAction::triggered, redMemo_, &QPlainTextEdit::paste);
  connect(actions_[acEditCopyText], &QAction::triggered, this, [this] {
    // Copy acts on whichever plain-text page has focus (memo or either SQL page). Cut and paste
    // act only on the memo.
    if (auto* e = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget())) e->copy();
  });
}

void TfrmResult::BuildMenus() {
  auto* file = menuBar()->addMenu(Q("ﾌｧｲﾙ(&F)"));
  file->addAction(actions_[acFileTextSave]);
  file->addSeparator();
  file->addAction(actions_[acFileClose]);
  auto* edit = menuBar()->addMenu(Q("編集(&E)"));
  edit->addAction(actions_[acEditCopy]);
  edit->addAction(actions_[acEditCopyWithField]);
  edit->addSeparator();
  edit->addAction(actions_[acEditCensoredWords]);
  edit->addSeparator();
  edit->addAction(actions_[acEditDif]);
  menuBar()->addMenu(Q("ｴｸｾﾙ連携(&X)"))->addAction(actions_[acExcelExcel]);
  menuBar()->addMenu(Q("ウィンドウ(&W)"))->addAction(actions_[acWindowEditorTop]);

  auto* tools = addToolBar(QStringLiteral("tbrResult"));
  tools->setObjectName(QStringLiteral("tbrResult"));
  tools->setMovable(false);
  tools->addAction(actions_[acFileClose]);
  tools->addAction(actions_[acFileTextSave]);
  tools->addSeparator();
  tools->addAction(actions_[acEditCopy]);
  tools->addAction(actions_[acEditCopyWithField]);
  tools->addSeparator();
  tools->addAction(actions_[acEditCensoredWords]);
  tools->addSeparator();
  tools->addAction(actions_[acEditDif]);
  tools->addSeparator();
  tools->addAction(actions_[acExcelExcel]);
  tools->addSeparator();
  tools->addAction(actions_[acWindowEditorTop]);

  // Pop-up menus: the grid's, the two SQL pages', the memo's.
  const ActionSet<ResultAction>& a = actions_;
  AttachPopup(grid_, "pupResult",
              {a[acEditCopy], a[acEditCopyWithField], nullptr, a[acEditCensoredWords], nullptr, a[acEditDif]});
  AttachPopup(redSql_, "pupSql", {a[acEditCopyText]});
  AttachPopup(redSqlCode_, "pupSql", {a[acEditCopyText]});
  AttachPopup(redMemo_, "pupMemo", {a[acEditCutText], a[acEditCopyText], a[acEditPasteText]});
}

void TfrmResult::InitGrid(RecordSet& set) {
  GridStore& g = Grid();
  // Redraw stays off until the end of FillGrid.
  g.SetRedraw(false);
  g.SetRows(set.RecordCount() + 1);
  g.SetCols(set.FieldCount() + 1);
  // This is the limit that setData applies to edited text.
  g.SetEditMaxLength(32767);
  for (int i = 0; i < set.FieldCount(); ++i) SetCellText(g, 0, i + 1, set.FieldName(i));
  g.SetColAlignment(0, kAlignCenterCenter);
  g.Select(0, 0, 0, g.Cols() - 1);
  g.SetFillStyle(1);
  g.SetCellAlignment(kAlignCenterCenter);
}

void TfrmResult::FillGrid(RecordSet& set, bool dispNull) {
  GridStore& g = Grid();
  const int rows = set.RecordCount();
  if (rows == 0) {
    // rowEnd_ is 0 with no records and otherwise the store's row count, rows+1. It is later passed
    // to the spreadsheet dialog.
    rowEnd_ = 0;
  } else {
    // The values move into the grid as they are, column by column; the
    // record set is left empty since nothing reads it again.
    g.AdoptColumns(set.TakeColumns(), dispNull ? std::string(kNullText) : std::string());
    rowEnd_ = rows + 1;
    // The last cell written is the current one, as when filling cell by cell.
    g.SetRow(rows);
    g.SetCol(g.Cols() - 1);
  }
  // The set is closed in both cases.
  set.Close();
  // Columns 1 to the last are sized by measuring with the grid's font.
  g.AutoSize(1, g.Cols() - 1, [this](std::string_view t) { return grid_->MeasureTwips(t); });
  g.SetRedraw(true);
}

// Each line gets CRLF, the last one included: "a\nb" gives "a\r\nb\r\n", and an empty memo gives
// "\r\n".
std::string TfrmResult::GetMemoText() const {
  std::string out;
  const QStringList lines = redMemo_->toPlainText().split(QLatin1Char('\n'));
  for (const QString& line : lines) out += FromQ(line) + "\r\n";
  return out;
}

void TfrmResult::ShowStatus(int recordCount) {
  std::string text = std::to_string(static_cast<unsigned int>(recordCount)) + std::string("件処理しました。");
  // Values only: row 1 on, column 1 on.
  if (const size_t misfits = Grid().MisfitCount(1))
    text += MisfitStatusText(misfits);
  panels_[0]->setText(ToQ(text));
  panels_[1]->setText(ToQ(dateTimeText_));
}

bool TfrmResult::GridHasFocus() const {
  QWidget* focus = QApplication::focusWidget();
  // Focus inside the grid, such as its cell editor, counts as the grid having focus.
  return focus && (focus == grid_ || grid_->isAncestorOf(focus));
}

QPlainTextEdit* TfrmResult::FocusedSqlPage() const {
  QWidget* focus = QApplication::focusWidget();
  // Only the two SQL pages count; the memo does not.
  return focus == redSql_ || focus == redSqlCode_ ? static_cast<QPlainTextEdit*>(focus) : nullptr;
}

void TfrmResult::CopySqlSelection(QPlainTextEdit* page) {
  const QTextCursor cursor = page->textCursor();
  // Without a selection, the clipboard is left unchanged.
  if (!cursor.hasSelection()) return;
  Clipboard().SetText(FromQ(cursor.selection().toPlainText()));
}

void TfrmResult::acEditCopyExecute() { CopyFromFocus(false); }

void TfrmResult::acEditCopyWithFieldExecute() { CopyFromFocus(true); }

void TfrmResult::CopyFromFocus(bool withFieldNames) {
  if (busy_) return;
  if (GridHasFocus()) {
    // The text is made and converted for the clipboard off the window's thread.
    std::function<void()> put;
    // The progress total is the block height, inclusive: Row 3 with RowSel 7 gives 5.
    const int rows = std::abs(Grid().RowSel() - Grid().Row()) + 1;
    if (RunLongTask("ｺﾋﾟｰ中", rows, [&](TaskProgress& p) {
          put = Clipboard().PrepareText(SelectionCopyText(Grid(), withFieldNames, &p));
        }))
      put();
  } else if (QPlainTextEdit* page = FocusedSqlPage()) {
    CopySqlSelection(page);  // the SQL pages copy their selected text either way
  }
}

void TfrmResult::acEditCensoredWordsExecute() {
  if (busy_) return;
  // Pending events run every 50 ms at most while a large block is masked.
  Held held(*this);
  // Masking cannot be undone: its progress shows without キャンセル.
  TaskProgress progress;
  auto* panel = new ProgressPanel(statusBar(), Q("ﾏｽｸ中"), Q("ｾﾙ"), progress);
  panel->CancelButton()->hide();
  statusBar()->addWidget(panel);
  auto last = std::chrono::steady_clock::now();
  // The panel is refreshed and events are run at most every 50 ms. last is reset after they run,
  // so the time spent handling events is not counted.
  progress.SetStep([&last, panel] {
    auto now = std::chrono::steady_clock::now();
    if (now - last >= std::chrono::milliseconds(50)) {
      panel->Refresh();
      QApplication::processEvents();
      last = std::chrono::steady_clock::now();
    }
  });
  // The panel is deleted when the function leaves, normally or by exception.
  std::unique_ptr<ProgressPanel> gone(panel);  // also when masking fails
  MaskSelection(Grid(), GetCensoredWords1(), GetCensoredWords2(), progress);
  // The masked values count no longer among those Shift-JIS cannot hold.
  ShowStatus(Grid().Rows() - 1);
}

void TfrmResult::closeEvent(QCloseEvent* event) {
  // While a task reads or writes the grid, closing is refused.
  if (busy_) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

void TfrmResult::acFileTextSaveExecute() {
  if (busy_) return;
  auto chosen = Dialogs().SaveFile(this, QString(), QString(),
                                   QtFilter(Q("ｶﾝﾏ区切り CSV形式(*.csv)|*.CSV")), QStringLiteral("csv"),
                                   true);
  if (!chosen) return;
  const int saveType = GetSaveType();
  // encodeName gives the file name in the local 8-bit encoding.
  const std::string path = QFile::encodeName(*chosen).toStdString();
  // The block a save covers is selected, as reading it through the grid
  // functions leaves it; a cancelled save leaves the old file.
  Grid().Select(0, 1, Grid().Rows() - 1, Grid().Cols() - 1);
  if (!RunLongTask("保存中", Grid().Rows(),
                   [&](TaskProgress& p) { SaveCsvFile(Grid(), path, saveType, &p); }))
    return;
  // The notice appears only after a completed save.
  if (const size_t misfits = MisfitCountForSave(Grid(), saveType))
    MsgInfo(MisfitSaveNotice(misfits, saveType));
}

TfrmResult::Held::Held(TfrmResult& w) : w_(w) {
  // Marks the window busy and its grid read-only; the destructor undoes both in reverse order.
  w_.busy_ = true;
  w_.grid_->Model()->SetEditable(false);
}

TfrmResult::Held::~Held() {
  w_.grid_->Model()->SetEditable(true);
  w_.busy_ = false;
}

bool TfrmResult::MarkDifferencesWith(TfrmResult& other) {
  // If either window is busy, nothing is done and the result is false.
  if (busy_ || other.busy_) return false;
  // The other window's grid is read on the task's thread too: it waits.
  std::optional<Held> held;
  // Comparing a window with itself takes no second Held, because RunLongTask's Held on this
  // already covers it.
  if (&other != this) held.emplace(other);
  GridDifferences found;
  // The progress total is the smaller of the two row counts.
  if (!RunLongTask("差分検索中", std::min(Grid().Rows(), other.Grid().Rows()),
                   [&](TaskProgress& p) { found = FindDifferences(Grid(), other.Grid(), &p); }))
    return false;
  // The other window is released before MarkFound writes to both grids on this thread.
  held.reset();
  MarkFound(Grid(), other.Grid(), found);
  return true;
}

bool TfrmResult::RunLongTask(const char* what, int rows,
                             const std::function<void(TaskProgress&)>& work) {
  Held held(*this);
  TaskProgress progress;
  // Negative row counts become 0 before the unsigned conversion.
  progress.Start(static_cast<uint64_t>(std::max(rows, 0)));
  bool done = false;
  // ECancelled returns false silently, and EError is shown and returns false. Other exceptions
  // propagate, with Held still undone by its destructor.
  try {
    RunInBackground(this, Q(what), Q("行"), progress, [&] { work(progress); });
    done = true;
  } catch (const ECancelled&) {
  } catch (const EError& e) {
    ShowException(e.what());
  }
  return done;
}

void TfrmResult::acEditDifExecute() {
  if (busy_) return;
  TfrmResultDif dialog(this, OpenWindows());
  RunModal(dialog);
}

void TfrmResult::acWindowEditorTopExecute() {
  // A window without an owner does nothing.
  if (!owner_) return;
  if (owner_->isMinimized()) owner_->showNormal();
  owner_->raise();
  owner_->activateWindow();
  owner_->setFocus();
}

void TfrmResult::acExcelExcelExecute() {
  // This window is passed both as the dialog's owner and as the window hidden while pasting.
  // rowEnd_ comes from FillGrid.
  TfrmExcel dialog(this, this, Grid(), rowEnd_);
  // If Start returns false, it has already shown why, and the dialog is not run.
  if (dialog.Start()) RunModal(dialog);
}

}  // namespace tolvane
