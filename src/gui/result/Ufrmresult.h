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
#include "result/GridView.h"
#include "run/QueryResult.h"

namespace tolvane {
class TaskProgress;

// The commands of the window, in the order of its action table.
enum class ResultAction {
  acFileTextSave, acFileClose, acEditCopy, acEditCopyWithField, acEditCensoredWords, acEditDif,
  acExcelExcel, acWindowEditorTop, acEditCutText, acEditCopyText, acEditPasteText, Count
};

class TfrmResult : public QMainWindow {
  Q_OBJECT
 public:
  // Made from one query's result, whose values move into the grid, and
  // the settings it is given.
  TfrmResult(QWidget* owner, QueryResult result, const ResultWindowSettings& settings);
  ~TfrmResult() override;

  // Every result window not yet destroyed, oldest first.
  static std::vector<TfrmResult*> OpenWindows();

  const std::string& DateTimeText() const { return dateTimeText_; }
  int RowEnd() const { return rowEnd_; }
  GridView* VSFlexGrid1() { return grid_; }
  GridStore& Grid() { return grid_->Store(); }
  std::string GetMemoText() const;
  QAction* Action(ResultAction id) const { return actions_[id]; }
  QString StatusText(int panel) const;
  QTabWidget* Pages() { return pgTab_; }
  // Owned by the editor window (TaskbarSeparate off when it was made).
  bool Owned() const { return owned_; }
  // Compares this window's grid with `other`'s off the window's thread, the
  // progress in the status bar, and marks the cells that differ in both;
  // Esc stops the comparison and nothing is marked. Meanwhile neither grid
  // can be edited. False when it did not run to its end.
  bool MarkDifferencesWith(TfrmResult& other);

 protected:
  void showEvent(QShowEvent* e) override;

 protected:
  // A window that is masking stays open until it has finished.
  void closeEvent(QCloseEvent* event) override;

 private:
  void InitGrid(RecordSet& set);
  void FillGrid(RecordSet& set, bool dispNull);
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
  // The SQL page with the focus, or nullptr.
  QPlainTextEdit* FocusedSqlPage() const;
  bool GridHasFocus() const;
  void CopySqlSelection(QPlainTextEdit* page);
  // The grid's block, or the selected text of the SQL page with the focus.
  void CopyFromFocus(bool withFieldNames);
  // Runs a long read of `rows` rows of the grid off the window's thread
  // (LongTask); false when it was cancelled or failed (the failure shown).
  bool RunLongTask(const char* what, int rows, const std::function<void(TaskProgress&)>& work);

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
  ActionSet<ResultAction> actions_;
  bool busy_ = false;  // masking lets events run; the commands wait for it
  // While a long task reads or changes the grid: the window's commands wait
  // and its cells cannot be edited (also when the task fails).
  class Held {
   public:
    explicit Held(TfrmResult& w);
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    TfrmResult& w_;
  };
};

}  // namespace tolvane
