#pragma once
// The main window: the SQL editor above the monitor, the tool bar with the
// session selector, the status bar, menus and commands. It owns the session
// list, the SQL history, the help object and every result window.
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QToolBar>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/Actions.h"
#include "app/FindDialogs.h"
#include "common/HtmlHelp.h"
#include "app/SqlEditor.h"
#include "data/cAdoSessions.h"
#include "editor/EditorDocument.h"
#include "editor/FindReplace.h"
#include "history/cAdoSqlHistorys.h"

namespace tolvane {

class RunAdapter;
class TfrmResult;
class TfrmTableList;

// The commands of the main window, in the order of its action table.
enum class EditorAction {
  acFileNew, acFileOpen, acFileSave, acFileSaveAs, acFileQuit, acConnectConnect,
  acConnectDisConnect, acConnectSetting, acEditCut, acEditCopy, acEditPaste, acEditUndo,
  acEditDelete, acEditSelectAll, acMonitorCopy, acMonitorClear, acMonitorSelectAll, acFindFind,
  acFindPrevFind, acFindNextFind, acFindReplace, acFindResultSearch, acSqlExecute, asSqlPrev,
  acSqlNext, acSqlCancel, acSqlStr, actDispTable, acDispResultDelete, acOptionOption, acHelpAbout,
  acHelpContents, Count
};

class TfrmEditor : public QMainWindow {
  Q_OBJECT
 public:
  // Restores the sessions, loads the history and starts an untitled text;
  // `argument` is the first command-line argument (a file to load), untrimmed.
  explicit TfrmEditor(const QString& argument = QString());
  ~TfrmEditor() override;

  // Window operations.
  void NewFile();
  void RefreshTitle();
  void RefreshSessionList();
  int FindActiveSessionItem() const;
  void ShowFilePath(const QString& path);
  void ShowCharCode(int code);
  void ShowConnectionState(bool connected);
  void RefreshStatusBar();
  void RefreshActions();
  // Title, connection panel and commands after the active session changed.
  void RefreshSessionState();
  void ApplyAlphaBlend();
  // Loads a file into the editor, guessing its character code.
  void LoadEditorFile(const QString& path);
  // Shows what a save refused; true when it wrote.
  bool Saved(const EditorDocument::SaveResult& result);

  // Search and replace; positions count a line break as two characters.
  void FindNext(int options);
  void FindPrevious(int options);
  void diaFindFind();
  void diaReplaceFind();
  void diaReplaceReplace(bool all);
  TfrmFind* FindDialog() { return diaFind_; }
  TfrmReplace* ReplaceDialog() { return diaReplace_; }
  QString FindText() const { return QString::fromStdU16String(Find_.findText); }
  void SetFindText(const QString& text, int options) {
    Find_.findText = text.toStdU16String();
    FindOptions_ = options;
  }

  // Commands.
  // Starts a run of the editor's text (see RunController); does nothing while
  // one is going on.
  void ExecuteSql();
  // Cancels the run going on (Esc in the editor, the tool-bar button).
  void acSqlCancelExecute();
  bool Running() const;
  void cboSessionsChange();
  void acConnectConnectExecute();
  // Reconnects the sessions saved as connected, once (the window does it
  // when its events first run); returns when they have connected, failed
  // or the user stopped them.
  void RestoreConnections();
  bool Restored() const { return restored_; }
  // True while a connect waits (the window takes no input but Esc then).
  bool Connecting() const { return connecting_; }
  void acConnectDisConnectExecute();
  void acDispResultDeleteExecute();
  void actDispTableExecute();
  void asSqlPrevExecute();
  void acSqlNextExecute();
  void acSqlStrExecute();
  void acHelpAboutExecute();
  void acHelpContentsExecute();
  void acFileOpenExecute();
  void acFileSaveExecute();
  void acFileSaveAsExecute();
  // Files dropped on the window: the first one is loaded.
  void DropFiles(const QList<QUrl>& urls);
  void acFindFindExecute();
  void acFindReplaceExecute();
  void acFindResultSearchExecute();
  void acConnectSettingExecute();
  void acOptionOptionExecute();



  // For tests and the other windows.
  cBrenmoSessions* Sessions() { return Sessions_.get(); }
  cAdoSqlHistorys* History() { return History_.get(); }
  cHtmlHelp* Help() { return Help_.get(); }
  QAction* Action(EditorAction id) const { return actions_[id]; }
  SqlEditor* Editor() { return redEditor_; }
  QPlainTextEdit* Monitor() { return redMoniter_; }
  QComboBox* SessionSelector() { return cboSessions_; }
  QString StatusText(int panel) const;
  std::vector<TfrmResult*> ResultWindows() const;
  std::vector<TfrmTableList*> TableLists() const;
  QString FilePath() const;
  int CharCode() const { return Document_.CharCode(); }
  bool FirstPaintDone() const { return !FirstPaint_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void BuildActions();
  void BuildMenusAndBars();
  void BuildLayout();
  // The editor or monitor pane when it has the focus, otherwise nothing.
  QPlainTextEdit* FocusedPane() const;
  void FormClose();
  void LayoutPanes();
  // Table lists whose session is gone close with it.
  void CloseTableListsOfRemovedSessions();
  // Connects the window to what its runs hand out.
  void ConnectRun();
  void ShowRunStatus();
  // Connects a session off the window's thread, the window waiting.
  DbStatus Connect(cAdoSession& session, bool* waitStopped = nullptr);

  std::unique_ptr<cBrenmoSessions> Sessions_;
  std::unique_ptr<cAdoSqlHistorys> History_;
  EditorDocument Document_;
  bool FirstPaint_ = true;
  double EditorHeight_ = 0, MonitorHeight_ = 0;
  int StatusHeight_ = 0, ToolbarHeight_ = 0;
  FindReplace Find_;
  int FindOptions_ = 0;
  std::unique_ptr<cHtmlHelp> Help_;
  bool closed_ = false;
  bool restored_ = false;    // the saved connections have been restored
  bool connecting_ = false;  // a connect is being waited for

  QToolBar* tbrEditor_ = nullptr;
  QComboBox* cboSessions_ = nullptr;
  QSplitter* sptEditor_ = nullptr;
  SqlEditor* redEditor_ = nullptr;
  QPlainTextEdit* redMoniter_ = nullptr;
  QLabel* panels_[3] = {nullptr, nullptr, nullptr};
  ActionSet<EditorAction> actions_;
  std::vector<QPointer<TfrmResult>> results_;
  std::vector<QPointer<TfrmTableList>> tableLists_;
  TfrmFind* diaFind_ = nullptr;
  TfrmReplace* diaReplace_ = nullptr;

  // F5's runs: the sessions and the history are the run's until it has
  // ended, so the window's destructor stops it before anything else.
  RunAdapter* run_ = nullptr;
  int runStatement_ = 0, runCount_ = 0;  // as the latest statement start said
  QTimer* runTimer_ = nullptr;           // the status line's elapsed time
};

}  // namespace tolvane
