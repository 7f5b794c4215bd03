#pragma once
// The table list: the tables of the database behind one session, one row
// per table with its type; opens the field list of the table in the current
// row. Modeless, owned by the editor; owns the field lists opened from it.
#include <memory>
#include <string>
#include <vector>

#include "data/cAdoSessions.h"
#include "schema/SchemaListWindow.h"
#include "schema/cAdox.h"

namespace tolvane {

class TfrmFieldList;

// The commands of the window, in the order of its action table.
enum class TableListAction {
  acFileClose, acEditCopy, acDispField, Count
};

class TfrmTableList : public SchemaListWindow {
  Q_OBJECT
 public:
  // Reads the session's tables on a thread of its own, `waitIn` showing
  // the wait (see WaitInBackground): the new list, owned by `owner`, or
  // nullptr when the user stopped waiting. A failing catalog call raises
  // EError and no window is left.
  static TfrmTableList* Open(QWidget* waitIn, QWidget* owner, cAdoSession& session);
  // A list of the tables read from `catalog`, which it keeps.
  TfrmTableList(QWidget* owner, cAdoSession& session, std::shared_ptr<cAdox> catalog,
                const CatalogTables& tables);
  ~TfrmTableList() override;

  // The session this list was opened for, or nullptr once that session has
  // been removed or replaced.
  cAdoSession* Session() const { return alive_.expired() ? nullptr : session_; }
  std::vector<TfrmFieldList*> FieldLists() const;
  cAdox* Catalog() { return catalog_.get(); }

  void acDispFieldExecute();

  QAction* Action(TableListAction id) const { return actions_[id]; }

 private:
  void BuildActions();
  void SetCaption(const cAdoSession& session);
  void FillGrid(const CatalogTables& tables);

  std::shared_ptr<cAdox> catalog_;
  cAdoSession* session_ = nullptr;
  std::weak_ptr<const void> alive_;
  ActionSet<TableListAction> actions_;
};

}  // namespace tolvane
