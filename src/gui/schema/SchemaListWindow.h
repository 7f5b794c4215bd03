#pragma once
// What the table list and the field list share: a grid under a tool bar, a
// status bar of one panel, the grid's set-up and filling, the row count and
// the grid copy.
#include <QLabel>
#include <QMainWindow>
#include <QElapsedTimer>
#include <QToolBar>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "common/Actions.h"
#include "common/ConnectWait.h"
#include "common/LongTask.h"
#include "data/cAdoSessions.h"
#include "result/GridView.h"
#include "schema/SchemaLists.h"
#include "schema/cAdox.h"

namespace tolvane {

class SchemaListWindow : public QMainWindow {
  Q_OBJECT
 public:
  GridView* VSFlexGrid1() { return grid_; }
  GridStore& Grid() { return grid_->Store(); }
  QString StatusText() const { return panel_->text(); }

 protected:
  // `statusDesign` is the panel's design text, replaced by the row count.
  SchemaListWindow(QWidget* owner, const char* objectName, const char* statusName,
                   const char* statusDesign);

  // Header texts in row 0, column 0 centred, the header row centred.
  void InitGrid(const ListRow& header);
  // One grid row per list row from row 1, cell by cell, so that the last
  // cell written is the current one; then the columns are sized once.
  void FillGrid(const std::vector<ListRow>& rows);
  // "N件処理しました。" in the status panel.
  void ShowCount();
  bool GridHasFocus() const;
  // Reads what `read` takes from a new catalog of `session` on a thread of
  // its own, `waitIn` showing `what` while it waits (see AwaitInBackground):
  // the value and the catalog, which the new window keeps, or nothing when
  // the user stopped waiting. A failing read raises EError.
  template <typename T>
  static std::optional<std::pair<T, std::shared_ptr<cAdox>>> ReadCatalog(
      QWidget* waitIn, const char* what, const cAdo& session, std::function<T(cAdox&)> read) {
    auto catalog = std::make_shared<cAdox>(session);
    QElapsedTimer since;
    since.start();
    std::optional<T> value = AwaitInBackground<T>(
        waitIn,
        [&since, what] { return ConnectWaitStatus(QString::fromUtf8(what), static_cast<double>(since.elapsed()) / 1000.0); },
        [catalog, read](TaskProgress&) { return read(*catalog); }, [catalog] { catalog->Cancel(); });
    if (!value) return std::nullopt;
    return std::make_pair(std::move(*value), std::move(catalog));
  }
  // "tolvane [name] - [data source] ", the start of both windows' captions.
  static std::string SessionCaption(const cAdoSession& session);
  // acEditCopy: the selected cells, when the grid has the focus.
  void acEditCopyExecute();

  QToolBar* ToolBar1 = nullptr;
  GridView* grid_ = nullptr;
  QLabel* panel_ = nullptr;
};

}  // namespace tolvane
