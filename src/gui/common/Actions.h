#pragma once
// Commands of the windows. Each window names its commands in an enumeration
// (ending in Count) and describes them in one table of ActionDef rows in the
// enumeration's order, which a static_assert on InEnumOrder checks; the
// window reaches an action by its enumerator, so a wrong name fails to build.
#include <QAction>
#include <array>
#include <cstddef>
#include <initializer_list>

class QWidget;

namespace tolvane {

template <typename Id>
struct ActionDef {
  Id id;
  const char* name;  // the action's object name
  const char* caption;
  const char* hint;  // "short|long": tool tip and status text; one text serves both
  const char* shortcut;
  const char* icon;   // theme icon name
  const char* glyph;  // drawn when the theme lacks the icon
  const char* category = "";
};

// True when the table has one row per enumerator, in the enumeration's order.
template <typename Id, std::size_t N>
constexpr bool InEnumOrder(const std::array<ActionDef<Id>, N>& table) {
  if (N != static_cast<std::size_t>(Id::Count)) return false;
  for (std::size_t i = 0; i < N; ++i)
    if (static_cast<std::size_t>(table[i].id) != i) return false;
  return true;
}

// Makes one action of a table row, owned by `parent`. An empty hint shows the
// caption as tool tip; an empty icon name gives no icon.
QAction* MakeAction(QObject* parent, const char* name, const char* caption, const char* hint,
                    const char* shortcut, const char* icon, const char* glyph, const char* category);

// The actions of one window, by enumerator.
template <typename Id>
class ActionSet {
 public:
  static constexpr std::size_t kCount = static_cast<std::size_t>(Id::Count);

  // Makes the actions of the table (see InEnumOrder), owned by `parent`.
  template <std::size_t N>
  void Make(QObject* parent, const std::array<ActionDef<Id>, N>& table) {
    static_assert(N == kCount, "one table row per action");
    for (const auto& d : table)
      actions_[static_cast<std::size_t>(d.id)] =
          MakeAction(parent, d.name, d.caption, d.hint, d.shortcut, d.icon, d.glyph, d.category);
  }

  QAction* operator[](Id id) const { return actions_[static_cast<std::size_t>(id)]; }
  auto begin() const { return actions_.begin(); }
  auto end() const { return actions_.end(); }

  // Sets every listed action enabled or not.
  void SetEnabled(std::initializer_list<Id> ids, bool on) const {
    for (Id id : ids) (*this)[id]->setEnabled(on);
  }

 private:
  std::array<QAction*, kCount> actions_{};
};

// Keeps the status panels of a window in view: the long hints that menu
// items and tool buttons send as status tips while the pointer is on them
// are not written over the panels (the tool tips show the hints).
void KeepStatusPanels(QWidget* window);

// Shows a menu of the actions (nullptr for a separator) when the widget asks
// for its context menu.
void AttachPopup(QWidget* target, const char* objectName, std::initializer_list<QAction*> items);

}  // namespace tolvane
