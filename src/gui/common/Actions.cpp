/*
 * Turns ActionDef rows into QActions and adds two window helpers. One is an event filter that
 * stops status-tip events at the window; the other is a context menu built from a fixed list of
 * actions. ActionSet::Make calls MakeAction once per table row.
 */
#include "common/Actions.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMenu>
#include <vector>

#include "common/Icons.h"
#include "common/QtText.h"

namespace tolvane {

QAction* MakeAction(QObject* parent, const char* name, const char* caption, const char* hint,
                    const char* shortcut, const char* icon, const char* glyph, const char* category) {
  // Only the first character is tested, so an empty icon name gives a plain action.
  auto* a = *icon ? new QAction(ActionIcon(icon, Q(glyph)), Q(caption), parent)
                  : new QAction(Q(caption), parent);
  a->setObjectName(QString::fromLatin1(name));
  const QString shown = Q(hint);
  // The tool tip is the hint's part before the first "|" and the status tip is its part after the
  // last "|". So "Run|Runs the SQL" gives "Run" and "Runs the SQL", and a hint without "|" gives
  // both the same text. An empty hint uses the caption without its "&" marks, so "&Open" becomes
  // "Open".
  a->setToolTip(shown.isEmpty() ? Q(caption).remove(QStringLiteral("&"))
                                : shown.section(QLatin1Char('|'), 0, 0));
  a->setStatusTip(shown.section(QLatin1Char('|'), -1));
  a->setProperty("category", Q(category));
  // An empty shortcut string leaves the action without one.
  if (*shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
  return a;
}

namespace {

class StatusTipFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    // Every StatusTip event that reaches the filter is swallowed; all other events go on as usual.
    return e->type() == QEvent::StatusTip || QObject::eventFilter(o, e);
  }
};

}  // namespace

void KeepStatusPanels(QWidget* window) { window->installEventFilter(new StatusTipFilter(window)); }

void AttachPopup(QWidget* target, const char* objectName, std::initializer_list<QAction*> items) {
  // The list is copied because an initializer_list's elements end with this call, while the lambda
  // runs later.
  std::vector<QAction*> actions(items);
  target->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(target, &QWidget::customContextMenuRequested, target,
                   [target, objectName, actions](const QPoint& p) {
                     // Scroll areas report the point in their viewport.
                     auto* area = qobject_cast<QAbstractScrollArea*>(target);
                     QWidget* origin = area ? area->viewport() : target;
                     QMenu m(target);
                     m.setObjectName(QString::fromLatin1(objectName));
                     for (QAction* a : actions) {
                       // A null entry becomes a separator.
                       if (a) m.addAction(a);
                       else m.addSeparator();
                     }
                     // exec blocks until the menu closes. A chosen action fires its own triggered
                     // signal.
                     m.exec(origin->mapToGlobal(p));
                   });
}

}  // namespace tolvane
