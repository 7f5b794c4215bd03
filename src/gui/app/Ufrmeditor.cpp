/*
 * The editor's main window. It builds its commands from kActions and places the SQL editor above a
 * read-only monitor pane, with a three-panel status bar, and connects the menus, the tool bar and
 * the session selector to those commands. Sessions_, History_ and Help_ live from the constructor
 * until FormClose, which saves the history and then releases them; the destructor stops the run
 * before that. A run goes through RunAdapter, whose signals feed the monitor, the result windows,
 * the questions and the status line, and RefreshActions locks anything that could change the
 * sessions or the history while a run or a connect lasts. Files load through EditorDocument, large
 * ones behind a progress dialog, and find and replace work through PaneText on the pane that has
 * focus.
 */
#include "app/Ufrmeditor.h"


#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QCloseEvent>
#include <QMenu>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>

#include "common/AboutDialog.h"
#include "common/ConnectWait.h"
#include "common/Actions.h"
#include "common/Dialogs.h"
#include "common/ElidedLabel.h"
#include "app/PaneText.h"
#include "app/RunAdapter.h"
#include "common/Icons.h"
#include "common/LongTask.h"
#include "common/MessageBoxes.h"
#include "common/QtPlatform.h"
#include "common/QtText.h"
#include "common/Services.h"
#include "connect/Ufrmconnectlist.h"
#include "data/FileSourceLoader.h"
#include "result/Ufrmresult.h"
#include "result/Ufrmresultsearch.h"
#include "platform/cFileIO.h"
#include "platform/Exceptions.h"
#include "schema/Ufrmtablelist.h"
#include "settings/Ufrmsetting.h"
#include "settings/Fbrenmoini.h"
#include "settings/Fpath.h"
#include "sqltext/cSQL.h"
#include "sqltext/cSQLStr.h"
#include "sqltext/cText.h"

namespace tolvane {

using enum EditorAction;

namespace {

// Every command of the window: caption, hint, shortcut and category.
constexpr auto kActions = std::to_array<ActionDef<EditorAction>>({
    {acFileNew, "acFileNew", "新規作成(&N)", "新規作成", "", "document-new", "N", "ﾌｧｲﾙ(&F)"},
    {acFileOpen, "acFileOpen", "開く(&O)", "開く", "", "document-open", "O", "ﾌｧｲﾙ(&F)"},
    {acFileSave, "acFileSave", "上書き保存(&S)", "上書き保存", "", "document-save", "S", "ﾌｧｲﾙ(&F)"},
    {acFileSaveAs, "acFileSaveAs", "名前を付けて保存(&A)", "名前を付けて保存", "", "document-save-as", "A", "ﾌｧｲﾙ(&F)"},
    {acFileQuit, "acFileQuit", "終了(&X)", "終了", "", "system-log-out", "X", "ﾌｧｲﾙ(&F)"},
    {acConnectConnect, "acConnectConnect", "接続(&C)...", "接続", "", "network-transmit-receive", "接", "接続(&C)"},
    {acConnectDisConnect, "acConnectDisConnect", "切断(&D)", "切断", "", "network-offline", "切", "接続(&C)"},
    {acConnectSetting, "acConnectSetting", "接続設定(&S)...", "接続設定", "", "document-properties", "設", "接続(&C)"},
    {acEditCut, "acEditCut", "切り取り(&T)", "切り取り", "Ctrl+X", "edit-cut", "T", "編集(&E)"},
    {acEditCopy, "acEditCopy", "コピー(&C)", "コピー", "Ctrl+C", "edit-copy", "C", "編集(&E)"},
    {acEditPaste, "acEditPaste", "貼り付け(&P)", "貼り付け", "Ctrl+V", "edit-paste", "P", "編集(&E)"},
    {acEditUndo, "acEditUndo", "元に戻す(&U)", "元に戻す", "Ctrl+Z", "edit-undo", "U", "編集(&E)"},
    {acEditDelete, "acEditDelete", "削除(&D)", "削除", "Ctrl+D", "edit-delete", "D", "編集(&E)"},
    {acEditSelectAll, "acEditSelectAll", "すべてを選択(&A)", "全て選択", "Ctrl+A", "edit-select-all", "A", "編集(&E)"},
    {acMonitorCopy, "acMonitorCopy", "コピー(&C)", "コピー", "Ctrl+C", "edit-copy", "C", "履歴編集(&R)"},
    {acMonitorClear, "acMonitorClear", "クリア(&E)", "クリア", "Ctrl+E", "edit-clear", "E", "履歴編集(&R)"},
    {acMonitorSelectAll, "acMonitorSelectAll", "すべてを選択(&A)", "", "Ctrl+A", "edit-select-all", "A", "履歴編集(&R)"},
    {acFindFind, "acFindFind", "検索(&F)", "検索", "Ctrl+F", "edit-find", "F", "検索(&S)"},
    {acFindPrevFind, "acFindPrevFind", "上候補(&P)", "上候補", "Shift+F3", "go-up", "↑", "検索(&S)"},
    {acFindNextFind, "acFindNextFind", "下候補(&N)", "下検索", "F3", "go-down", "↓", "検索(&S)"},
    {acFindReplace, "acFindReplace", "置換(&R)", "置換", "Ctrl+R", "edit-find-replace", "R", "検索(&S)"},
    {acFindResultSearch, "acFindResultSearch", "結果画面検索", "結果画面検索", "F4", "system-search", "結", "検索(&S)"},
    {acSqlExecute, "acSqlExecute", "SQL実行(&S)", "SQL実行", "F5", "media-playback-start", "▶", "SQL(&Q)"},
    {asSqlPrev, "asSqlPrev", "前のSQL(&P)", "前のSQL", "Ctrl+P", "go-previous", "←", "SQL(&Q)"},
    {acSqlNext, "acSqlNext", "次のSQL(&N)", "次のSQL", "Ctrl+N", "go-next", "→", "SQL(&Q)"},
    {acSqlCancel, "acSqlCancel", "SQL実行の中止(&C)", "SQL実行の中止", "Esc", "media-playback-stop", "■", "SQL(&Q)"},
    {acSqlStr, "acSqlStr", "SQL整形(&Q)", "SQL文整形", "Ctrl+Q", "format-indent-more", "整", "SQL(&Q)"},
    {actDispTable, "actDispTable", "テーブル一覧(&T)", "ﾃｰﾌﾞﾙ一覧", "Ctrl+T", "x-office-spreadsheet", "表", "表示(&D)"},
    {acDispResultDelete, "acDispResultDelete", "全ての結果画面を閉じる(&L)", "全ての結果画面を閉じる", "Ctrl+L", "process-stop", "L", "表示(&D)"},
    {acOptionOption, "acOptionOption", "環境設定(&O)", "環境設定", "Ctrl+O", "preferences-system", "O", "環境設定(&O)"},
    {acHelpAbout, "acHelpAbout", "ﾊﾞｰｼﾞｮﾝ情報(&A)", "ﾊﾞｰｼﾞｮﾝ情報", "", "dialog-information", "i", "ﾍﾙﾌﾟ(&H)"},
    {acHelpContents, "acHelpContents", "ﾍﾙﾌﾟ(&H)", "", "F1", "help-browser", "?", "ﾍﾙﾌﾟ(&H)"},
});
// The build fails unless kActions lists its entries in EditorAction order, as InEnumOrder checks
// it.
static_assert(InEnumOrder(kActions));

}  // namespace

TfrmEditor::TfrmEditor(const QString& argument) : QMainWindow(nullptr) {
  setObjectName(QStringLiteral("frmEditor"));
  setMinimumHeight(120);
  QFont designFont(Q("ＭＳ Ｐゴシック"));
  designFont.setPointSize(9);
  setFont(designFont);
  // Order matters: the layout and the menus look up actions_, and NewFile further down needs the
  // panes and the session selector made by these calls.
  BuildActions();
  BuildLayout();
  BuildMenusAndBars();
  // Wide enough that the tool bar shows every button and the session selector.
  resize(900, 686);

  // Sessions first, then the history. The sessions marked for it are
  // reconnected once the window runs its events (RestoreConnections), off
  // its thread, so that the window shows and paints while they connect.
  Sessions_ = std::make_unique<cBrenmoSessions>(false);
  // restored_ true means no restore is pending; the queued RestoreConnections would then return at
  // once.
  if (!Sessions_->MarkedForReconnect().empty())
    QTimer::singleShot(0, this, [this] { RestoreConnections(); });
  else restored_ = true;
  History_ = std::make_unique<cAdoSqlHistorys>();
  Help_ = std::make_unique<cHtmlHelp>();
  // A failed history load is only reported; the window opens with whatever the history holds.
  if (!History_->LoadFromFile(HistoryFileName()))
    MsgWarning(std::string("SQL実行履歴の取得に失敗しました。"));
  // Needs Sessions_ from above: it fills the title, the session list and the status panels from
  // it.
  NewFile();
  setAcceptDrops(true);

  // A file named on the command line is loaded as the open command does;
  // an argument of blanks and control characters names none. A large one
  // is loaded once the window shows, so that its progress dialog stands in
  // front of the window instead of alone before it.
  if (!Trim(argument.toStdString()).empty()) {
    if (QFileInfo(argument).size() > SqlEditor::kLargeText)
      QTimer::singleShot(0, this, [this, argument] { LoadEditorFile(argument); });
    else
      LoadEditorFile(argument);
  }
}

TfrmEditor::~TfrmEditor() {
  // Never free what the worker still uses: the run stops first.
  run_->StopAndWait();
  // Does nothing if closeEvent has already run it.
  FormClose();
  // Entries whose window is already gone are null and skipped; the rest are deleted with the
  // window.
  for (auto& w : results_)
    if (w) delete w.data();
}


void TfrmEditor::BuildActions() {
  actions_.Make(this, kActions);
  // Keys that the monitor's commands share with the editor's act where the
  // focus is.
  for (EditorAction n : {acEditCut, acEditCopy, acEditPaste, acEditUndo, acEditDelete,
                        acEditSelectAll, acMonitorCopy, acMonitorSelectAll})
    actions_[n]->setShortcutContext(Qt::WidgetShortcut);
  // Esc cancels a run from the editor; the button shows while a run lasts.
  actions_[acSqlCancel]->setShortcutContext(Qt::WidgetShortcut);
  actions_[acSqlCancel]->setEnabled(false);
  actions_[acSqlCancel]->setVisible(false);
  // Every window-wide key works wherever the action is shown (or not shown).
  for (QAction* a : actions_)
    if (a->shortcutContext() != Qt::WidgetShortcut) addAction(a);
  // These start disabled, with nothing selected and nothing to undo; the editor's copyAvailable
  // and undoAvailable turn them on later.
  actions_[acEditCut]->setEnabled(false);
  actions_[acEditCopy]->setEnabled(false);
  actions_[acEditUndo]->setEnabled(false);
  actions_[acEditDelete]->setEnabled(false);

  // Each handler is connected with the window as context, so the connection ends with the window.
  auto on = [this](EditorAction id, auto fn) {
    connect(actions_[id], &QAction::triggered, this, fn);
  };
  on(acFileQuit, [this] { close(); });
  on(acFileNew, [this] { NewFile(); });
  on(acConnectConnect, [this] { acConnectConnectExecute(); });
  on(acConnectDisConnect, [this] { acConnectDisConnectExecute(); });
  on(acSqlExecute, [this] { ExecuteSql(); });
  on(acSqlCancel, [this] { acSqlCancelExecute(); });
  on(asSqlPrev, [this] { asSqlPrevExecute(); });
  on(acSqlNext, [this] { acSqlNextExecute(); });
  on(acSqlStr, [this] { acSqlStrExecute(); });
  on(acDispResultDelete, [this] { acDispResultDeleteExecute(); });
  on(acHelpAbout, [this] { acHelpAboutExecute(); });
  on(acHelpContents, [this] { acHelpContentsExecute(); });
  on(acFileOpen, [this] { acFileOpenExecute(); });
  on(acFileSave, [this] { acFileSaveExecute(); });
  on(acFileSaveAs, [this] { acFileSaveAsExecute(); });
  on(acFindFind, [this] { acFindFindExecute(); });
  // F3 and Shift+F3 repeat the search with the options last taken from the find dialog.
  on(acFindNextFind, [this] { FindNext(FindOptions_); });
  on(acFindPrevFind, [this] { FindPrevious(FindOptions_); });
  on(acFindReplace, [this] { acFindReplaceExecute(); });
  on(acFindResultSearch, [this] { acFindResultSearchExecute(); });
  on(acConnectSetting, [this] { acConnectSettingExecute(); });
  on(acOptionOption, [this] { acOptionOptionExecute(); });
  on(actDispTable, [this] { actDispTableExecute(); });
}

void TfrmEditor::BuildLayout() {
  redEditor_ = new SqlEditor(this);
  redEditor_->setObjectName(QStringLiteral("redEditor"));
  // Tab stays in the pane, where SqlEditor uses it to indent.
  redEditor_->setTabChangesFocus(false);
  redEditor_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // acSqlCancel is widget-scoped, so Esc cancels only while the editor has focus.
  redEditor_->addAction(actions_[acSqlCancel]);
  // The elapsed time shows tenths of a second: it is written as often.
  runTimer_ = new QTimer(this);
  runTimer_->setInterval(100);
  connect(runTimer_, &QTimer::timeout, this, [this] { ShowRunStatus(); });
  // Made before ConnectRun, which connects its signals to this window.
  run_ = new RunAdapter(this);
  ConnectRun();
  redMoniter_ = new QPlainTextEdit(this);
  redMoniter_->setObjectName(QStringLiteral("redMoniter"));
  redMoniter_->setReadOnly(true);
  redMoniter_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QPalette pal = redMoniter_->palette();
  pal.setColor(QPalette::Base, QColor(255, 251, 240));
  redMoniter_->setPalette(pal);

  sptEditor_ = new QSplitter(Qt::Vertical, this);
  sptEditor_->setObjectName(QStringLiteral("sptEditor"));
  sptEditor_->setHandleWidth(3);
  sptEditor_->setChildrenCollapsible(false);
  sptEditor_->addWidget(redEditor_);
  sptEditor_->addWidget(redMoniter_);
  setCentralWidget(sptEditor_);
  // Heights are recorded only when the user drags the splitter; LayoutPanes keeps their ratio on
  // later resizes.
  connect(sptEditor_, &QSplitter::splitterMoved, this, [this] {
    EditorHeight_ = redEditor_->height();
    MonitorHeight_ = redMoniter_->height();
  });

  auto* status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("stsEditor"));
  status->setFixedHeight(20);
  const char* design[3] = {"FilePath", "CharSetName", "Connected"};
  // Panel 0 gets no fixed width.
  const int widths[3] = {0, 100, 50};  // panel 0 takes the rest
  for (int i = 0; i < 3; ++i) {
    // Panel 0 shows a path of any length without widening the window.
    panels_[i] = i == 0 ? new ElidedLabel(QString::fromLatin1(design[i]), status)
                        : new QLabel(QString::fromLatin1(design[i]), status);
    panels_[i]->setObjectName(QStringLiteral("panel%1").arg(i));
    panels_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (i == 0) {
      // Panel 0 takes what the other two leave.
      status->addWidget(panels_[i], 1);
    } else {
      panels_[i]->setFixedWidth(widths[i]);
      status->addPermanentWidget(panels_[i]);
    }
  }
  setStatusBar(status);
  KeepStatusPanels(this);

  // The editor's text, selection and undo state drive the standard edit
  // commands, as the platform's edit actions do.
  connect(redEditor_, &QPlainTextEdit::copyAvailable, this, [this](bool yes) {
    actions_[acEditCut]->setEnabled(yes);
    actions_[acEditCopy]->setEnabled(yes);
    actions_[acEditDelete]->setEnabled(yes);
  });
  // Undo follows the editor's undo state directly.
  connect(redEditor_, &QPlainTextEdit::undoAvailable, actions_[acEditUndo], &QAction::setEnabled);
  // Files dropped on the editor pane load as files dropped on the window do.
  connect(redEditor_, &SqlEditor::filesDropped, this, [this](const QList<QUrl>& urls) { DropFiles(urls); });
  connect(actions_[acEditCut], &QAction::triggered, redEditor_, &QPlainTextEdit::cut);
  // Copy always takes the editor's selection.
  connect(actions_[acEditCopy], &QAction::triggered, redEditor_, &QPlainTextEdit::copy);
  connect(actions_[acEditPaste], &QAction::triggered, redEditor_, &QPlainTextEdit::paste);
  connect(actions_[acEditUndo], &QAction::triggered, redEditor_, &QPlainTextEdit::undo);
  // Delete removes the selection through a cursor and leaves the clipboard alone.
  connect(actions_[acEditDelete], &QAction::triggered, redEditor_,
          [this] { redEditor_->textCursor().removeSelectedText(); });
  connect(actions_[acEditSelectAll], &QAction::triggered, redEditor_, &QPlainTextEdit::selectAll);
  connect(actions_[acMonitorCopy], &QAction::triggered, redMoniter_, &QPlainTextEdit::copy);
  connect(actions_[acMonitorClear], &QAction::triggered, redMoniter_, &QPlainTextEdit::clear);
  connect(actions_[acMonitorSelectAll], &QAction::triggered, redMoniter_, &QPlainTextEdit::selectAll);
  // Each widget-scoped command is added to its own pane, so a key shared by both, such as Ctrl+C,
  // acts on whichever pane has focus.
  for (EditorAction n : {acEditCut, acEditCopy, acEditPaste, acEditUndo, acEditDelete,
                        acEditSelectAll})
    redEditor_->addAction(actions_[n]);
  for (EditorAction n : {acMonitorCopy, acMonitorSelectAll}) redMoniter_->addAction(actions_[n]);
  addAction(actions_[acMonitorClear]);

  const ActionSet<EditorAction>& a = actions_;
  AttachPopup(redEditor_, "pupEditor",
              {a[acEditCut], a[acEditCopy], a[acEditPaste], nullptr, a[acEditUndo], nullptr, a[acEditDelete],
               a[acEditSelectAll]});
  AttachPopup(redMoniter_, "pupMonitor", {a[acMonitorCopy], a[acMonitorClear], a[acMonitorSelectAll]});
}

void TfrmEditor::BuildMenusAndBars() {
  auto item = [this](QMenu* m, EditorAction id, const char* shown = nullptr) {
    QAction* a = actions_[id];
    if (!shown) {
      m->addAction(a);
      return;
    }
    // A menu item whose text differs from its action's caption. It shows
    // the action's key without owning it, so the key stays unambiguous.
    QString text = Q(shown);
    // The text after a tab appears in the menu's shortcut column; the proxy gets no shortcut of
    // its own.
    if (!a->shortcut().isEmpty()) text += QLatin1Char('\t') + a->shortcut().toString(QKeySequence::NativeText);
    auto* proxy = m->addAction(a->icon(), text);
    proxy->setEnabled(a->isEnabled());
    // Triggering the proxy triggers the real action, so one handler serves the menu item and the
    // action.
    connect(proxy, &QAction::triggered, a, &QAction::trigger);
    // The proxy's enabled state is copied now and on every change of the action, so it greys out
    // with it.
    connect(a, &QAction::changed, proxy, [a, proxy] { proxy->setEnabled(a->isEnabled()); });
  };
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("mnuEditor"));
  QMenu* m = bar->addMenu(Q("ﾌｧｲﾙ(&F)"));
  item(m, acFileNew);
  item(m, acFileOpen, "開く(&O)...");
  item(m, acFileSave);
  item(m, acFileSaveAs, "名前を付けて保存(&A)...");
  m->addSeparator();
  item(m, acFileQuit);
  m = bar->addMenu(Q("接続(&C)"));
  item(m, acConnectConnect, "接続(&C)");
  item(m, acConnectDisConnect);
  m->addSeparator();
  item(m, acConnectSetting);
  m = bar->addMenu(Q("編集(&E)"));
  for (EditorAction n : {acEditCut, acEditCopy, acEditPaste}) item(m, n);
  m->addSeparator();
  item(m, acEditUndo);
  m->addSeparator();
  item(m, acEditDelete);
  item(m, acEditSelectAll);
  m = bar->addMenu(Q("表示(&D)"));
  item(m, actDispTable, "テーブル一覧(&T)...");
  m->addSeparator();
  item(m, acDispResultDelete);
  m = bar->addMenu(Q("検索(&S)"));
  item(m, acFindFind, "検索(&F)...");
  item(m, acFindPrevFind);
  item(m, acFindNextFind);
  m->addSeparator();
  item(m, acFindReplace, "置換(&R)...");
  m->addSeparator();
  item(m, acFindResultSearch);
  m = bar->addMenu(Q("SQL(&Q)"));
  item(m, acSqlExecute);
  item(m, asSqlPrev);
  item(m, acSqlNext);
  m->addSeparator();
  item(m, acSqlStr);
  m = bar->addMenu(Q("環境設定(&O)"));
  item(m, acOptionOption, "環境設定(&O)...");
  m = bar->addMenu(Q("ﾍﾙﾌﾟ(&H)"));
  item(m, acHelpAbout);
  item(m, acHelpContents);

  tbrEditor_ = addToolBar(QStringLiteral("tbrEditor"));
  tbrEditor_->setObjectName(QStringLiteral("tbrEditor"));
  tbrEditor_->setMovable(false);
  tbrEditor_->setFixedHeight(30);
  tbrEditor_->setIconSize(QSize(16, 16));
  // nullptr: a separator.
  const ActionSet<EditorAction>& a = actions_;
  for (QAction* b : std::initializer_list<QAction*>{nullptr, a[acFileQuit], a[acFileNew], a[acFileOpen], a[acFileSave], a[acFileSaveAs],
                     nullptr, a[acConnectConnect], a[acConnectDisConnect], a[acConnectSetting], nullptr,
                     a[acEditCut], a[acEditCopy], a[acEditPaste], a[acEditUndo], a[acEditDelete], nullptr,
                     a[acFindFind], a[acFindPrevFind], a[acFindNextFind], a[acFindReplace], nullptr,
                     a[acFindResultSearch], nullptr, a[acSqlExecute], a[acSqlCancel], a[asSqlPrev],
                     a[acSqlNext], nullptr, a[acSqlStr], nullptr, a[actDispTable], a[acDispResultDelete],
                     nullptr}) {
    if (b) tbrEditor_->addAction(b);
    else tbrEditor_->addSeparator();
  }
  cboSessions_ = new QComboBox(tbrEditor_);
  cboSessions_->setObjectName(QStringLiteral("cboSessions"));
  cboSessions_->setEditable(false);
  cboSessions_->setFixedWidth(164);
  // The selector takes focus only when clicked, not through Tab.
  cboSessions_->setFocusPolicy(Qt::ClickFocus);
  tbrEditor_->addWidget(cboSessions_);
  // activated fires only on the user's choice, not when RefreshSessionList sets the index.
  connect(cboSessions_, &QComboBox::activated, this, [this] { cboSessionsChange(); });
}

// --- window operations ---

void TfrmEditor::NewFile() {
  // The document is reset first, so the refreshes below show the untitled path and its character
  // code.
  Document_.New();
  RefreshTitle();
  RefreshSessionList();
  redEditor_->clear();
  redMoniter_->clear();
  RefreshStatusBar();
  RefreshActions();
}

void TfrmEditor::RefreshTitle() {
  std::string title = "tolvane";
  cAdoSession* active = Sessions_->GetActive();
  // Names show only when some session exists; with sessions but none active, the brackets stay
  // empty.
  if (Sessions_->GetCount() > 0) {
    title += " [" + (active ? active->GetName() : std::string()) + "] " + "-" + " [" +
             (active ? active->GetDataSource() : std::string()) + "] ";
  }
  title += "(" + (Sessions_->IsActiveConnected() ? std::string("接続中") : std::string("未接続")) + ")";
  setWindowTitle(ToQ(title));
}

void TfrmEditor::RefreshSessionList() {
  cboSessions_->clear();
  // Each item keeps its session's number.
  for (const SessionRow& row : Sessions_->ListSessions())
    cboSessions_->addItem(ToQ(row.SelectorText()), row.number);
  // -1 when no session is active, so no item is shown.
  cboSessions_->setCurrentIndex(FindActiveSessionItem());
}

int TfrmEditor::FindActiveSessionItem() const {
  return Sessions_->GetActive() ? cboSessions_->findData(Sessions_->GetActiveNo()) : -1;
}

void TfrmEditor::ShowFilePath(const QString& path) {
  panels_[0]->setText(path);
  panels_[0]->setToolTip(path);
}

void TfrmEditor::ShowCharCode(int code) {
  // Any code other than the UTF-8 and EUC ones shows as SHIFT-JIS.
  panels_[1]->setText(code == kCodeUtf8  ? QStringLiteral("UTF-8")
                      : code == kCodeEuc ? QStringLiteral("EUC")
                                         : QStringLiteral("SHIFT-JIS"));
}

void TfrmEditor::ShowConnectionState(bool connected) {
  panels_[2]->setText(connected ? Q("接続中") : Q("未接続"));
}

void TfrmEditor::RefreshStatusBar() {
  ShowFilePath(FilePath());
  ShowConnectionState(Sessions_->IsActiveConnected());
  ShowCharCode(CharCode());
}

QString TfrmEditor::StatusText(int panel) const { return panels_[panel]->text(); }

void TfrmEditor::RefreshSessionState() {
  RefreshTitle();
  ShowConnectionState(Sessions_->IsActiveConnected());
  RefreshActions();
}

void TfrmEditor::RefreshActions() {
  const bool any = Sessions_->GetActive() != nullptr;
  const bool connected = Sessions_->IsActiveConnected();
  // While a run goes on nothing may change the sessions or the history
  // under it, and no second run starts.
  const bool idle = !Running() && !connecting_;
  // Commands that need a connection also need idle; connecting without one also needs an active
  // session.
  actions_[acSqlExecute]->setEnabled(connected && idle);
  actions_[acConnectConnect]->setEnabled(any && !connected && idle);
  actions_[acConnectDisConnect]->setEnabled(connected && idle);
  actions_[actDispTable]->setEnabled(connected && idle);
  for (EditorAction n : {acConnectSetting, asSqlPrev, acSqlNext, acFileOpen, acFileNew})
    actions_[n]->setEnabled(idle);
  cboSessions_->setEnabled(idle);
  // Cancel is shown and enabled exactly while not idle, that is, during a run or a connect.
  actions_[acSqlCancel]->setEnabled(!idle);
  actions_[acSqlCancel]->setVisible(!idle);
}

void TfrmEditor::ApplyAlphaBlend() {
  if (GetAlphaBlend()) {
    // The stored value is clamped to 0..255 and scaled to an opacity; 200 gives about 0.78.
    int alpha = std::clamp(GetAlphaValue(), 0, 255);
    setWindowOpacity(alpha / 255.0);
  } else {
    setWindowOpacity(1.0);
  }
}

// --- commands ---

void TfrmEditor::ExecuteSql() {
  // Checked again here as well as by the disabled action.
  if (Running() || !Sessions_->IsActiveConnected()) return;
  // With the counts at 0, ShowRunStatus shows only the elapsed time until the first
  // statementStarted arrives.
  runStatement_ = 0;
  runCount_ = 0;
  // The run takes its own copy of the editor text, so edits made during the run do not reach it.
  run_->Start(*Sessions_, *History_, FromQ(redEditor_->toPlainText()));
  // Called after Start, so the commands lock for the run that has just begun.
  RefreshActions();
  ShowRunStatus();
  runTimer_->start();
}

void TfrmEditor::acSqlCancelExecute() { run_->Cancel(); }

bool TfrmEditor::Running() const { return run_->Running(); }

void TfrmEditor::ConnectRun() {
  connect(run_, &RunAdapter::statementStarted, this, [this](int k, int n) {
    runStatement_ = k;
    runCount_ = n;
    ShowRunStatus();
  });
  connect(run_, &RunAdapter::monitorAppended, this, [this](const QString& entries) {
    // appendPlainText adds the batch as new lines; moving the scroll bar to its maximum keeps the
    // latest entry in view.
    redMoniter_->appendPlainText(entries);
    QScrollBar* bar = redMoniter_->verticalScrollBar();
    bar->setValue(bar->maximum());
  });
  connect(run_, &RunAdapter::resultReady, this, [this](QueryResult& result) {
    // The result moves into a new window; results_ keeps only a pointer that becomes null when the
    // window is destroyed.
    auto* w = new TfrmResult(this, std::move(result), ReadResultWindowSettings());
    results_.emplace_back(w);
    w->show();
  });
  connect(run_, &RunAdapter::rowCountAsked, this, [](const std::string& message, bool* yes) {
    *yes = MsgYesNo(message, std::string("表示件数の確認"), MsgIcon::Information) == kIdYes;
  });
  // Succeeded shows the failed status before the adapter lets the run go on.
  connect(run_, &RunAdapter::failed, this, [](const DbStatus& status) { Succeeded(status); });
  connect(run_, &RunAdapter::finished, this, [this] {
    // By now Running is false, so RefreshActions unlocks the commands and the run's status line is
    // cleared.
    runTimer_->stop();
    statusBar()->clearMessage();
    RefreshActions();
  });
  // close() passes through closeEvent again; MayClose now returns true because the run has ended.
  connect(run_, &RunAdapter::closeReady, this, [this] { close(); });
}

void TfrmEditor::ShowRunStatus() {
  if (!Running()) return;
  const double seconds = run_->Seconds();
  const int k = runStatement_, n = runCount_;
  // With k 2, n 5 and 3.14 seconds, this shows "2 / 5" and "3.1".
  QString text = n > 0 ? Q("SQL実行中: %1 / %2 文目  経過 %3 秒").arg(k).arg(n).arg(seconds, 0, 'f', 1)
                       : Q("SQL実行中  経過 %1 秒").arg(seconds, 0, 'f', 1);
  // A data file read again for this run: how far, once it takes a while.
  const FileSourceLoader::Status load = FileSourceLoader::Current();
  // Load progress is added only after half a second, so short reads add nothing to the line.
  if (load.active && load.seconds >= 0.5) {
    text += Q("  ファイル読み込み中: %1 行").arg(static_cast<qulonglong>(load.rows));
    // A negative percent is left out.
    if (load.percent >= 0) text += Q(" (%1%)").arg(load.percent);
  }
  if (run_->CancelRequested()) text += Q("  (中止しています)");
  statusBar()->showMessage(text);
}

std::vector<TfrmResult*> TfrmEditor::ResultWindows() const {
  std::vector<TfrmResult*> out;
  for (const auto& w : results_)
    if (w) out.push_back(w.data());
  return out;
}

void TfrmEditor::cboSessionsChange() {
  if (Running()) return;
  // The chosen item's data is the session number; with no item chosen, only the displayed state is
  // refreshed.
  if (cboSessions_->currentIndex() >= 0) Sessions_->SetActive(cboSessions_->currentData().toInt());
  RefreshSessionState();
}

void TfrmEditor::acConnectConnectExecute() {
  if (Running() || connecting_) return;
  cAdoSession* session = Sessions_->GetActive();
  if (!session) return;
  // A failure or a stopped wait leaves the session as it was: not connected.
  Succeeded(Connect(*session));
  RefreshSessionState();
}

DbStatus TfrmEditor::Connect(cAdoSession& session, bool* waitStopped) {
  // connecting_ locks the commands while the wait lets the window run events, so no run or second
  // connect can start meanwhile.
  connecting_ = true;
  RefreshActions();
  DbStatus status = ConnectInBackground(this, session, MissingDatabase::Ask, waitStopped);
  connecting_ = false;
  RefreshActions();
  return status;
}

void TfrmEditor::RestoreConnections() {
  // A call made while a connect is in progress returns without setting restored_; otherwise this
  // runs only once.
  if (restored_ || connecting_) return;
  restored_ = true;
  // As the sessions' own restore does: each marked session in order, the
  // last that connected made active; a failure is shown and the next one
  // tried. Esc stops the reconnecting altogether.
  int last = 0;
  for (int number : Sessions_->MarkedForReconnect()) {
    cAdoSession* session = Sessions_->Find(number);
    // A marked number whose session no longer exists is skipped.
    if (!session) continue;
    bool stopped = false;
    const DbStatus status = Connect(*session, &stopped);
    if (status) last = number;
    else Succeeded(status);
    // A stopped wait ends the whole restore; sessions later in the list are not tried.
    if (stopped) break;
  }
  // last stays 0 when nothing connected, and the active session is then left as it was.
  if (last) Sessions_->SetActive(last);
  cboSessions_->setCurrentIndex(FindActiveSessionItem());
  RefreshSessionState();
}

void TfrmEditor::acConnectDisConnectExecute() {
  if (Running()) return;
  // A failed disconnect is shown, and the title and status are not refreshed.
  if (!Succeeded(Sessions_->DisconnectActive())) return;
  RefreshSessionState();
}

void TfrmEditor::actDispTableExecute() {
  cAdoSession* session = Sessions_->GetActive();
  if (!session || !Sessions_->IsActiveConnected()) return;
  try {
    auto* w = TfrmTableList::Open(this, this, *session);
    // Closed table lists are pruned before the new one is recorded.
    if (!w) return;  // the user stopped the read
    std::erase_if(tableLists_, [](const QPointer<TfrmTableList>& p) { return p.isNull(); });
    tableLists_.emplace_back(w);
    w->show();
  } catch (const std::exception& e) {
    // A std::exception from opening the list is shown as a message.
    ShowException(e.what());
  }
}

std::vector<TfrmTableList*> TfrmEditor::TableLists() const {
  std::vector<TfrmTableList*> out;
  for (const auto& w : tableLists_)
    if (w) out.push_back(w.data());
  return out;
}

void TfrmEditor::CloseTableListsOfRemovedSessions() {
  for (TfrmTableList* w : TableLists())
    if (!w->Session()) w->close();
}

void TfrmEditor::acDispResultDeleteExecute() {
  // ResultWindows returns a separate list, so closing windows does not change what this loop
  // walks.
  for (TfrmResult* w : ResultWindows()) w->close();
}

void TfrmEditor::asSqlPrevExecute() {
  if (Running()) return;
  // The editor text changes only when the history moved. setPlainText also clears the editor's
  // undo history.
  if (History_->Prev()) redEditor_->setPlainText(ToQ(History_->GetCurrentSql()));
}

void TfrmEditor::acSqlNextExecute() {
  if (Running()) return;
  if (History_->Next()) redEditor_->setPlainText(ToQ(History_->GetCurrentSql()));
}

void TfrmEditor::acSqlStrExecute() {
  std::string text = FromQ(redEditor_->toPlainText());
  // Lines separated by CR LF, nothing added at the end.
  const std::string crlf = ToCrLf(text);
  const FormatWords words = GetFormatWords();
  cSQLStr formatter(crlf, words.after, words.both);
  // The whole editor text is replaced by the formatted result.
  redEditor_->setPlainText(ToQ(formatter.GetResult()));
}

void TfrmEditor::acHelpAboutExecute() {
  TfrmAbout about(this);
  about.exec();
}

void TfrmEditor::acHelpContentsExecute() { Help_->ShowHelp(QStringLiteral("tolvane.chm")); }

// --- window events ---

void TfrmEditor::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // Font and opacity are applied on the first show only; the flag then goes false, which
  // LayoutPanes reads as well.
  if (FirstPaint_) {
    SetFormFont(this);
    ApplyAlphaBlend();
    FirstPaint_ = false;
  }
}

void TfrmEditor::LayoutPanes() {
  const int h = frameGeometry().height() - 100;
  int editor;
  if (FirstPaint_) {
    EditorHeight_ = redEditor_->height();
    MonitorHeight_ = redMoniter_->height();
    StatusHeight_ = statusBar()->height();
    ToolbarHeight_ = tbrEditor_->height();
    // The first layout gives the editor 70%: a frame 686 high gives h 586 and an editor of 410.
    editor = static_cast<int>(h * 0.7);
  } else {
    // With a zero height recorded there is no ratio to keep, so the editor keeps its recorded
    // height.
    if (EditorHeight_ == 0 || MonitorHeight_ == 0)
      editor = static_cast<int>(EditorHeight_);
    else
      editor = static_cast<int>(h * EditorHeight_ / (EditorHeight_ + MonitorHeight_));
  }
  const int total = sptEditor_->height() - sptEditor_->handleWidth();
  // Both panes keep at least one pixel: total 500 with editor 600 gives 499 and 1.
  editor = std::clamp(editor, 1, std::max(1, total - 1));
  sptEditor_->setSizes({editor, std::max(1, total - editor)});
}

void TfrmEditor::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  LayoutPanes();
}

void TfrmEditor::FormClose() {
  // Runs once, from closeEvent or from the destructor, whichever comes first.
  if (closed_) return;
  closed_ = true;
  // The history is saved while History_ still exists; a failure is reported and the close goes on.
  if (!History_->SaveToFile(HistoryFileName())) MsgWarning(std::string("SQL実行履歴の保存に失敗しました。"));
  Sessions_.reset();  // saves section Connect, then disconnects every session
  History_.reset();
  Help_.reset();
}

void TfrmEditor::closeEvent(QCloseEvent* e) {
  // During a run the window closes once the run has stopped (closeReady).
  if (!run_->MayClose([] {
        return MsgYesNo(std::string("SQLを実行中です。実行を中止して終了しますか？"), std::string("確認"),
                        MsgIcon::Question) == kIdYes;
      })) {
    e->ignore();
    return;
  }
  FormClose();
  // Result windows close with the editor; any left over are deleted by the destructor.
  for (auto& w : results_)
    if (w) w->close();
  e->accept();
}

}  // namespace tolvane

// --- editor files ---

namespace tolvane {

namespace {

// Paths go to the document in the local 8-bit file-name encoding (QFile::encodeName) and come back
// through decodeName.
std::string NativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString FromNative(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

}  // namespace

QString TfrmEditor::FilePath() const { return FromNative(Document_.Path()); }

void TfrmEditor::LoadEditorFile(const QString& path) {
  // A large file goes into the pane with its progress in a small dialog,
  // shown before the file is read; Esc or キャンセル stops it, and the pane
  // is left empty and untitled.
  if (QFileInfo(path).size() <= SqlEditor::kLargeText) {
    // A small file is read and decoded in one call, and Document_ takes its path and code.
    redEditor_->SetText(ToQ(Document_.Load(NativePath(path))));
  } else {
    TaskProgress progress;
    ProgressDialog dialog(this, Q("ﾌｧｲﾙを開く"), Q("読み込み中"), Q("文字"), progress);
    dialog.Attach();
    try {
      // Read here (a failure is shown by the reader), decoded on a thread of
      // its own while the dialog repaints.
      const std::string file = NativePath(path);
      std::string bytes;
      cFileIO::ReadText(file, bytes);
      EditorDocument loaded;
      QString text;
      // Decoded into a separate EditorDocument, so Document_ changes only after decoding has
      // finished.
      RunOffThread([&] { text = ToQ(loaded.Load(file, bytes)); });
      // Swapping with an empty string frees the raw bytes before the text goes into the pane.
      std::string().swap(bytes);
      Document_ = loaded;
      // A cancel pressed during decoding is caught here, before any text goes in.
      progress.Check();
      redEditor_->SetText(text, &progress);
    } catch (const ECancelled&) {
      // On cancel the pane is emptied and the document made untitled, so no half-loaded file stays
      // titled.
      redEditor_->SetText(QString());
      Document_.New();
    }
    dialog.Detach();
  }
  ShowFilePath(FilePath());
  ShowCharCode(CharCode());
  // In both cases the caret goes to the start of the text.
  QTextCursor c = redEditor_->textCursor();
  c.movePosition(QTextCursor::Start);
  redEditor_->setTextCursor(c);
}

bool TfrmEditor::Saved(const EditorDocument::SaveResult& result) {
  // With no refusal, the save's own result decides.
  if (result.refusal.empty()) return result.ok;
  if (!result.canSaveAsUtf8) {
    MsgWarning(result.refusal);
    return false;
  }
  // The user may save as UTF-8 instead; the nested Saved handles that result in the same way.
  if (MsgYesNo(result.refusal + "\nUTF-8 で保存しますか？", "確認", MsgIcon::Question) != kIdYes)
    return false;
  const bool ok = Saved(Document_.SaveAsUtf8(redEditor_->toPlainText().toStdString()));
  // The status shows the code the document now has.
  ShowCharCode(CharCode());
  return ok;
}

void TfrmEditor::acFileOpenExecute() {
  if (Running()) return;
  auto chosen = Dialogs().OpenFile(this, QString(), QString(), QString());
  if (!chosen) return;
  // The old text is cleared before the new file loads.
  redEditor_->clear();
  LoadEditorFile(*chosen);
}

void TfrmEditor::acFileSaveExecute() {
  // An untitled document cannot be saved in place, so Save acts as Save As.
  if (Document_.IsUntitled()) {
    acFileSaveAsExecute();
    return;
  }
  Saved(Document_.Save(redEditor_->toPlainText().toStdString()));
}

void TfrmEditor::acFileSaveAsExecute() {
  auto chosen = Dialogs().SaveFile(this, FilePath(), FromNative(Document_.SaveAsFolder()), QString(),
                                   QString(), true);
  if (!chosen) return;
  Saved(Document_.SaveAs(NativePath(*chosen), redEditor_->toPlainText().toStdString()));
  // Shown whether or not the save succeeded; FilePath reports whatever path Document_ now holds.
  ShowFilePath(FilePath());
}

void TfrmEditor::dragEnterEvent(QDragEnterEvent* e) {
  // Any URL drag is accepted here; DropFiles then ignores one whose first URL is not a local file.
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TfrmEditor::dropEvent(QDropEvent* e) {
  const QList<QUrl> urls = e->mimeData()->urls();
  e->acceptProposedAction();
  DropFiles(urls);
}

void TfrmEditor::DropFiles(const QList<QUrl>& urls) {
  if (Running()) return;
  // Only a local first URL loads; if the first URL is a web link, the whole drop is ignored.
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  // Only the first of several dropped files is loaded.
  redEditor_->clear();
  LoadEditorFile(urls.first().toLocalFile());
}

// --- dialogs ---

void TfrmEditor::acFindResultSearchExecute() {
  // The dialog gets the result windows that are open at this moment.
  TfrmResultSearch dialog(this, ResultWindows());
  RunModal(dialog);
}

void TfrmEditor::acConnectSettingExecute() {
  if (Running()) return;
  // The session count before the dialog decides whether the selector must be rebuilt or only
  // pointed at the active session again.
  const int before = Sessions_->GetCount();
  TfrmConnectList dialog(this, *Sessions_);
  RunModal(dialog);
  // Table lists whose session was removed in the dialog are closed before the selector refreshes.
  CloseTableListsOfRemovedSessions();
  if (Sessions_->GetCount() == before) cboSessions_->setCurrentIndex(FindActiveSessionItem());
  else RefreshSessionList();
  RefreshSessionState();
}

void TfrmEditor::acOptionOptionExecute() {
  TfrmSetting dialog(this);
  // Font and opacity change only when the settings dialog is accepted.
  if (RunModal(dialog) == QDialog::Accepted) {
    SetFormFont(this);
    ApplyAlphaBlend();
  }
}


// --- search and replace ---

QPlainTextEdit* TfrmEditor::FocusedPane() const {
  // Find commands act on the editor or the monitor, whichever has focus; any other focus gives
  // null, and the command does nothing.
  QWidget* focus = focusWidget();
  if (focus == redEditor_) return redEditor_;
  if (focus == redMoniter_) return redMoniter_;
  return nullptr;
}

namespace {

// Find and replace ask and tell through message boxes owned by the window.
class WindowFindPrompts : public IFindPrompts {
 public:
  explicit WindowFindPrompts(QWidget* owner) : owner_(owner) {}
  void SearchEnded() override { MsgInfo(std::string("検索が終了しました。")); }
  int AskReplace() override { return MsgYesNoCancel(std::string("置換しますか？"), owner_); }
  void ReplacedAll() override { MsgOkCancel(std::string("置換完了"), owner_); }

 private:
  QWidget* owner_;
};

}  // namespace

void TfrmEditor::FindNext(int options) {
  QPlainTextEdit* pane = FocusedPane();
  if (!pane) return;
  // A fresh PaneText takes the pane's current text for this one search; Find_ keeps the search
  // text between calls.
  PaneText t(pane);
  WindowFindPrompts prompts(this);
  Find_.FindNext(t, prompts, options);
  // Focus goes back to the pane after the search and any message box.
  pane->setFocus();
}

void TfrmEditor::FindPrevious(int options) {
  QPlainTextEdit* pane = FocusedPane();
  if (!pane) return;
  PaneText t(pane);
  WindowFindPrompts prompts(this);
  Find_.FindPrevious(t, prompts, options);
  pane->setFocus();
}

void TfrmEditor::acFindFindExecute() {
  // The dialog is made once and kept; later calls only refill it and bring it forward.
  if (!diaFind_) {
    diaFind_ = new TfrmFind(this);
    connect(diaFind_, &TfrmFind::findNext, this, [this] { diaFindFind(); });
  }
  diaFind_->edtFind->setText(QString::fromStdU16String(Find_.findText));
  diaFind_->Present();
}

void TfrmEditor::diaFindFind() {
  Find_.findText = diaFind_->edtFind->text().toStdU16String();
  // The options are stored so that F3 and Shift+F3 repeat them.
  FindOptions_ = diaFind_->Options();
  // The dialog's direction buttons choose between searching forward and backward.
  if (diaFind_->rbDown->isChecked()) FindNext(FindOptions_);
  else FindPrevious(FindOptions_);
}

void TfrmEditor::acFindReplaceExecute() {
  if (!diaReplace_) {
    diaReplace_ = new TfrmReplace(this);
    connect(diaReplace_, &TfrmReplace::findNext, this, [this] { diaReplaceFind(); });
    connect(diaReplace_, &TfrmReplace::replace, this, [this](bool all) { diaReplaceReplace(all); });
  }
  diaReplace_->edtFind->setText(QString::fromStdU16String(Find_.findText));
  diaReplace_->edtReplace->setText(QString::fromStdU16String(Find_.replaceText));
  diaReplace_->Present();
}

void TfrmEditor::diaReplaceFind() {
  Find_.findText = diaReplace_->edtFind->text().toStdU16String();
  // Replace always works on the editor pane, whatever has focus.
  PaneText t(redEditor_);
  WindowFindPrompts prompts(this);
  // The replace dialog's options apply to this search only and are not stored for F3.
  Find_.FindNext(t, prompts, diaReplace_->Options());
}

void TfrmEditor::diaReplaceReplace(bool all) {
  Find_.findText = diaReplace_->edtFind->text().toStdU16String();
  Find_.replaceText = diaReplace_->edtReplace->text().toStdU16String();
  PaneText t(redEditor_);
  WindowFindPrompts prompts(this);
  // `all` selects between replacing every match and replacing match by match through the prompts.
  Find_.Replace(t, prompts, diaReplace_->Options(), all);
}

}  // namespace tolvane
