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
  // Reads the table's columns; a failing catalog call, an unknown table
  // among them, raises EError and no window is left. The session serves
  // the caption and the catalog only.
  TfrmFieldList(QWidget* owner, const std::string& tableName, const cAdoSession& session);
  ~TfrmFieldList() override;

  const std::string& TableName() const { return tableName_; }
  cAdox* Catalog() { return catalog_.get(); }

  void acEditFieldCopyExecute();

  QAction* Action(FieldListAction id) const { return actions_[id]; }

 private:
  void BuildActions();
  void SetCaption(const cAdoSession& session, const std::string& tableName);
  void FillGrid(const cAdoSession& session, const std::string& tableName);

  std::unique_ptr<cAdox> catalog_;
  std::string tableName_;
  ActionSet<FieldListAction> actions_;
};

}  // namespace tolvane
