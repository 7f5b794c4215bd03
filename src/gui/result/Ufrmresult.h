#pragma once
// One result window: the rows of one query, the executed statement, the
// statement as program code, and a free memo.
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/Actions.h"
#include "data/RecordSet.h"
#include "data/cAdoSessions.h"
#include "result/GridView.h"

namespace tolvane {
class TaskProgress;

class TfrmResult : public QMainWindow {
  Q_OBJECT
 public:
  // Takes the values out of the record set (which is left empty) and the
  // session's name, data source and last statement.
  TfrmResult(QWidget* owner, const std::string& dateTimeText, RecordSet& recordSet,
             const cAdoSession& session);
  ~TfrmResult() override;

  // Every result window not yet destroyed, oldest first.
  static std::vector<TfrmResult*> OpenWindows();

  const std::string& DateTimeText() const { return dateTimeText_; }
  int RowEnd() const { return rowEnd_; }
  GridView* VSFlexGrid1() { return grid_; }
  GridStore& Grid() { return grid_->Store(); }
  std::string GetMemoText() const;
  QAction* Action(const char* name) const;
  QString StatusText(int panel) const;
  QTabWidget* Pages() { return pgTab_; }
  // Owned by the editor window (TaskbarSeparate off when it was made).
  bool Owned() const { return owned_; }

 protected:
  void showEvent(QShowEvent* e) override;

 protected:
  // A window that is masking stays open until it has finished.
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetCaption(const cAdoSession& session);
  void InitGrid(RecordSet& set);
  void FillGrid(RecordSet& set);
  void SetSqlText(const std::string& sql);
  void SetMemoText();
  void ShowStatus(int recordCount);
  void BuildActions();
  void BuildMenus();

  void acEditCopyExecute();
  void acEditCopyWithFieldExecute();
  void acEditCensoredWordsExecute();
  void acFileTextSaveExecute();
  void acEditDifExecute();
  void acWindowEditorTopExecute();
  void acExcelExcelExecute();
  void MakeSqlCode(const std::string& sql);
  // The SQL page with the focus, or nullptr.
  QPlainTextEdit* FocusedSqlPage() const;
  bool GridHasFocus() const;
  void CopySqlSelection(QPlainTextEdit* page);
  // The grid's block, or the selected text of the SQL page with the focus.
  void CopyFromFocus(bool withFieldNames);
  // Runs a long read of `rows` rows of the grid off the window's thread
  // (LongTask); false when it was cancelled or failed (the failure shown).
  bool RunLongTask(const char* what, int rows, const std::function<void(TaskProgress&)>& work);
  void NotYet();

  std::string dateTimeText_;
  int rowEnd_ = 0;
  QWidget* owner_;
  bool owned_ = false;
  QTabWidget* pgTab_;
  GridView* grid_;
  QPlainTextEdit* redSql_;
  QPlainTextEdit* redSqlCode_;
  QPlainTextEdit* redMemo_;
  QLabel* panels_[2];
  ActionMap actions_;
  bool busy_ = false;  // masking lets events run; the commands wait for it
};

}  // namespace tolvane
