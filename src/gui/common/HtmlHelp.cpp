/*
 * Opens the HTML manual in help windows that cHtmlHelp creates and tracks. A window is mapped to a
 * page through kTopics, by its object name or else by its class name. ShowTopic finds the help
 * folder and reuses the newest help window with the same parent, the active modal dialog or none,
 * or makes a new one. It then opens the page there. An application-wide event filter sends plain
 * F1 to ShowHelpFor for the window of the widget that received it. On destruction, cHtmlHelp
 * removes the filter and deletes its windows that still exist.
 */
#include "common/HtmlHelp.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "common/DataFiles.h"
#include "common/Icons.h"
#include "common/MessageBoxes.h"
#include "common/QtText.h"

namespace tolvane {
namespace {

// One window's object name and its page, which may carry a "#anchor".
struct TopicRow {
  const char* window;
  const char* topic;
};

// Window (object name) to page. Windows without a row open the first page.
constexpr TopicRow kTopics[] = {
    {"frmEditor", "editor.html"},
    {"frmResult", "result.html"},
    {"frmResultSearch", "result.html#search"},
    {"frmResultDif", "result.html#dif"},
    {"frmConnectList", "connect.html#list"},
    {"frmConnectSetting", "connect.html#setting"},
    {"frmSetting", "settings.html"},
    {"frmTableList", "schema.html#table"},
    {"frmFieldList", "schema.html#field"},
    {"frmExcel", "excel.html"},
    {"diaFind", "find.html#find"},
    {"diaReplace", "find.html#replace"},
    {"frmAbout", "index.html"},
};

QString TopicOf(const QString& name) {
  for (const auto& row : kTopics)
    if (name == QLatin1String(row.window)) return QString::fromLatin1(row.topic);
  // The match is exact and case-sensitive; a name with no row gives an empty topic.
  return {};
}

// The help window: back, forward and contents above the page.
class HelpWindow : public QWidget {
 public:
  HelpWindow(const QString& helpDir, QWidget* parent) : QWidget(parent, Qt::Window), dir_(helpDir) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("helpViewer"));
    setWindowTitle(Q("tolvane ヘルプ"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("helpBrowser"));
    browser_->setOpenLinks(true);
    browser_->setOpenExternalLinks(false);
    // Relative links inside pages resolve against the help folder.
    browser_->setSearchPaths({dir_});
    QAction* back = bar->addAction(ActionIcon("go-previous", QStringLiteral("<")), Q("戻る"));
    QAction* forward = bar->addAction(ActionIcon("go-next", QStringLiteral(">")), Q("進む"));
    QAction* contents = bar->addAction(ActionIcon("go-home", QStringLiteral("H")), Q("目次"));
    back->setShortcut(QKeySequence::Back);
    forward->setShortcut(QKeySequence::Forward);
    // The two buttons stay off until the browser reports a page to go back or forward to.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, browser_, &QTextBrowser::forward);
    connect(contents, &QAction::triggered, this, [this] { Open(QStringLiteral("index.html")); });
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    // Pages of the manual open here; web addresses in the desktop's browser.
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
      if (!url.isLocalFile() && !url.isRelative()) {
        QDesktopServices::openUrl(url);
        browser_->setSource(browser_->source());
      }
    });
    layout->addWidget(bar);
    layout->addWidget(browser_);
    resize(760, 680);
  }

  void Open(const QString& topic) {
    const int hash = topic.indexOf(QLatin1Char('#'));
    // "result.html#search" opens dir/result.html at fragment "search"; a topic without "#" is
    // taken whole as the file name.
    QUrl url = QUrl::fromLocalFile(dir_ + QLatin1Char('/') + topic.left(hash < 0 ? topic.size() : hash));
    if (hash >= 0) url.setFragment(topic.mid(hash + 1));
    browser_->setSource(url);
  }

  QTextBrowser* Browser() const { return browser_; }

 private:
  QString dir_;
  QTextBrowser* browser_ = nullptr;
};

// F1 in any window of the application opens that window's page. The key is
// taken before the window's own shortcuts see it.
class HelpKeyFilter : public QObject {
 public:
  explicit HelpKeyFilter(cHtmlHelp* help) : help_(help) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
      return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Only F1 with no modifier is taken; Shift+F1 and the like pass on untouched.
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Objects that are not widgets are let through, since the filter sees events for every object
    // of the application.
    if (!widget) return false;
    // Accepting the ShortcutOverride claims the key, so no shortcut of the window fires. Returning
    // true keeps both event types from the widget.
    event->accept();
    // The page opens on the key press only, and not for auto-repeats, so holding F1 does not
    // reopen it over and over.
    if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) help_->ShowHelpFor(widget->window());
    return true;
  }

 private:
  cHtmlHelp* help_;
};

}  // namespace

QString HelpTopicFor(const QWidget* window) {
  if (!window) return {};
  QString topic = TopicOf(window->objectName());
  if (topic.isEmpty()) {
    // "tolvane::TfrmTableList" stands for the window named "frmTableList".
    QString cls = QString::fromLatin1(window->metaObject()->className());
    cls = cls.mid(cls.lastIndexOf(QLatin1Char(':')) + 1);
    // Only class names beginning with "T" are tried; any other name gives an empty topic.
    if (cls.startsWith(QLatin1Char('T'))) topic = TopicOf(cls.mid(1));
  }
  return topic;
}

QStringList HelpTopics() {
  // The pages come in table order, anchors included, so one file can appear more than once.
  QStringList topics;
  for (const auto& row : kTopics) topics << QString::fromLatin1(row.topic);
  return topics;
}

cHtmlHelp::cHtmlHelp() : keyFilter_(std::make_unique<HelpKeyFilter>(this)) {
  // Without an application object no filter is installed, and F1 opens nothing.
  if (qApp) qApp->installEventFilter(keyFilter_.get());
}

cHtmlHelp::~cHtmlHelp() {
  if (qApp) qApp->removeEventFilter(keyFilter_.get());
  for (auto& w : windows_)
    if (w) delete w.data();
}

bool cHtmlHelp::ShowHelp(const QString& fileName) {
  (void)fileName;
  return ShowTopic(QStringLiteral("index.html"));
}

bool cHtmlHelp::ShowHelpFor(const QWidget* window) {
  QString topic = HelpTopicFor(window);
  return ShowTopic(topic.isEmpty() ? QStringLiteral("index.html") : topic);
}

bool cHtmlHelp::ShowTopic(const QString& topic) {
  const QString dir = HelpDir();
  // Without a help folder, the warning lists every folder that was searched, and the call returns
  // false.
  if (dir.isEmpty()) {
    MsgWarning(FromQ(Q("ヘルプファイルが見つかりません。次の場所を探しました：\n") +
                     HelpSearchDirs().join(QLatin1Char('\n'))));
    return false;
  }
  // While a modal dialog is open, other windows take no input: the help
  // then belongs to that dialog so that it can be read and scrolled.
  QWidget* parent = QApplication::activeModalWidget();
  HelpWindow* viewer = nullptr;
  // The search runs newest first and skips entries whose window no longer exists.
  for (auto it = windows_.rbegin(); it != windows_.rend() && !viewer; ++it)
    if (*it && (*it)->parentWidget() == parent) viewer = static_cast<HelpWindow*>(it->data());
  if (!viewer) {
    viewer = new HelpWindow(dir, parent);
    windows_.emplace_back(viewer);
  }
  viewer->Open(topic);
  viewer->show();
  viewer->raise();
  viewer->activateWindow();
  // True only when the page that was opened shows some text.
  return !viewer->Browser()->toPlainText().isEmpty();
}

int cHtmlHelp::OpenWindows() const {
  int n = 0;
  // Only entries whose window still exists are counted.
  for (const auto& w : windows_) n += w ? 1 : 0;
  return n;
}

QTextBrowser* cHtmlHelp::Browser() const {
  // The newest help window that still exists; null when there is none.
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
    if (*it) return static_cast<HelpWindow*>(it->data())->Browser();
  return nullptr;
}

}  // namespace tolvane
