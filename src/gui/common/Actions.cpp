#include "common/Actions.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMenu>
#include <stdexcept>

#include "common/Icons.h"
#include "common/QtText.h"

namespace tolvane {

QAction* ActionMap::operator[](std::string_view name) const {
  auto it = map_.find(name);
  if (it == map_.end()) throw std::logic_error("no action named " + std::string(name));
  return it->second;
}

void ActionMap::Add(const char* name, QAction* action) {
  if (!map_.emplace(name, action).second)
    throw std::logic_error("action " + std::string(name) + " made twice");
}

void MakeActions(QObject* parent, const std::vector<ActionDef>& defs, ActionMap& map) {
  for (const auto& d : defs) {
    auto* a = *d.icon ? new QAction(ActionIcon(d.icon, Q(d.glyph)), Q(d.caption), parent)
                      : new QAction(Q(d.caption), parent);
    a->setObjectName(QString::fromLatin1(d.name));
    const QString hint = Q(d.hint);
    a->setToolTip(hint.isEmpty() ? Q(d.caption).remove(QStringLiteral("&"))
                                 : hint.section(QLatin1Char('|'), 0, 0));
    a->setStatusTip(hint.section(QLatin1Char('|'), -1));
    a->setProperty("category", Q(d.category));
    if (*d.shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(d.shortcut)));
    map.Add(d.name, a);
  }
}

namespace {

class StatusTipFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    return e->type() == QEvent::StatusTip || QObject::eventFilter(o, e);
  }
};

}  // namespace

void KeepStatusPanels(QWidget* window) { window->installEventFilter(new StatusTipFilter(window)); }

void AttachPopup(QWidget* target, const ActionMap& map, const char* objectName,
                 std::vector<const char*> items) {
  std::vector<QAction*> actions;
  for (const char* n : items) actions.push_back(n[0] == '-' ? nullptr : map[n]);
  target->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(target, &QWidget::customContextMenuRequested, target,
                   [target, objectName, actions](const QPoint& p) {
                     // Scroll areas report the point in their viewport.
                     auto* area = qobject_cast<QAbstractScrollArea*>(target);
                     QWidget* origin = area ? area->viewport() : target;
                     QMenu m(target);
                     m.setObjectName(QString::fromLatin1(objectName));
                     for (QAction* a : actions) {
                       if (a) m.addAction(a);
                       else m.addSeparator();
                     }
                     m.exec(origin->mapToGlobal(p));
                   });
}

}  // namespace tolvane
