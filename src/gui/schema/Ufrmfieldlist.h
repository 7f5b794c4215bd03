#pragma once
// The field list: the columns of one table with type name, digits and
// scale; copies the selected rows as qualified column names. Modeless,
// owned by the table list it was opened from.
#include <memory>
#include <string>

#include "data/cAdoSessions.h"
#include "schema/SchemaListWindow.h"
#include "schema/cAdox.h"

namespace tolvane {

// The commands of the window, in the order of its action table.
enum class FieldListAction {
  acFileClose, acEditCopy, acEditFieldCopy, Count
};

class TfrmFieldList : public SchemaListWindow {
  Q_OBJECT
 public:
  // Reads the table's columns on a thread of its own, `waitIn` showing the
  // wait (see WaitInBackground): the new list, owned by `owner`, or nullptr
  // when the user stopped waiting. A failing catalog call, an unknown table
  // among them, raises EError and no window is left. The session serves
  // the caption and the catalog only.
  static TfrmFieldList* Open(QWidget* waitIn, QWidget* owner, const std::string& tableName,
                             const cAdoSession& session);
  // A list of the columns read from `catalog`, which it keeps.
  TfrmFieldList(QWidget* owner, const std::string& tableName, const cAdoSession& session,
                std::shared_ptr<cAdox> catalog, const CatalogColumns& columns);
  ~TfrmFieldList() override;

  const std::string& TableName() const { return tableName_; }
  cAdox* Catalog() { return catalog_.get(); }

  void acEditFieldCopyExecute();

  QAction* Action(FieldListAction id) const { return actions_[id]; }

 private:
  void BuildActions();
  void SetCaption(const cAdoSession& session, const std::string& tableName);
  void FillGrid(const CatalogColumns& columns);

  std::shared_ptr<cAdox> catalog_;
  std::string tableName_;
  ActionSet<FieldListAction> actions_;
};

}  // namespace tolvane
