#pragma once
// Commands of the windows: an action made from one table row, and the
// pop-up menus made of such actions.
#include <QAction>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace tolvane {

struct ActionDef {
  const char* name;
  const char* caption;
  const char* hint;  // "short|long": tool tip and status text; one text serves both
  const char* shortcut;
  const char* icon;   // theme icon name
  const char* glyph;  // drawn when the theme lacks the icon
  const char* category = "";
};

// The actions of one window by name. Only names of the window's table are
// reachable: asking for any other name is a programming error and throws
// std::logic_error naming it, at the first use, instead of handing out a null.
class ActionMap {
 public:
  QAction* operator[](std::string_view name) const;
  void Add(const char* name, QAction* action);
  auto begin() const { return map_.begin(); }
  auto end() const { return map_.end(); }

 private:
  std::map<std::string, QAction*, std::less<>> map_;
};

// Makes the actions of the table, owned by `parent`, into `map`. An empty
// hint shows the caption as tool tip; an empty icon name gives no icon.
void MakeActions(QObject* parent, const std::vector<ActionDef>& defs, ActionMap& map);

// Keeps the status panels of a window in view: the long hints that menu
// items and tool buttons send as status tips while the pointer is on them
// are not written over the panels (the tool tips show the hints).
void KeepStatusPanels(QWidget* window);

// Shows a menu of the named actions ("-" for a separator) when the widget
// asks for its context menu.
void AttachPopup(QWidget* target, const ActionMap& map, const char* objectName,
                 std::vector<const char*> items);

}  // namespace tolvane
