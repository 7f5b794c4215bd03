// The manual: F1 opens the page of the focused window, the menu command the
// contents, and the help is found from an installed tree as from the build.
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest/QTest>

#include "GuiFixture.h"
#include "common/DataFiles.h"
#include "common/HtmlHelp.h"
#include "connect/Ufrmconnectlist.h"
#include "result/GridView.h"
#include "result/Ufrmresult.h"
#include "result/Ufrmresultsearch.h"
#include "settings/Ufrmsetting.h"

namespace tolvane::test {
namespace {

class Help : public Editor {};

QString Page(QTextBrowser* b) { return b ? b->source().fileName() : QString(); }
QString Anchor(QTextBrowser* b) { return b ? b->source().fragment() : QString(); }

TEST_F(Help, F1OpensThePageOfTheFocusedWindow) {
  auto w = Connected();
  Run(*w, "SELECT 1 AS a;");
  ASSERT_EQ(w->ResultWindows().size(), 1u);
  TfrmResult* result = w->ResultWindows()[0];
  TfrmResultSearch search(w.get(), w->ResultWindows());
  TfrmSetting setting(w.get());

  struct {
    QWidget* target;  // the focused control that gets the key
    const char* page;
    const char* anchor;
  } cases[] = {
      {w->Editor(), "editor.html", ""},
      {result->VSFlexGrid1(), "result.html", ""},
      {search.vfgResult, "result.html", "search"},
      {&setting, "settings.html", ""},
  };
  for (const auto& c : cases) {
    c.target->window()->show();
    QTest::keyClick(c.target, Qt::Key_F1);
    QTextBrowser* b = w->Help()->Browser();
    ASSERT_NE(b, nullptr) << c.page;
    EXPECT_EQ(Page(b), QString::fromLatin1(c.page));
    EXPECT_EQ(Anchor(b), QString::fromLatin1(c.anchor));
    EXPECT_FALSE(b->toPlainText().isEmpty());
  }
  // One help window, moved from page to page.
  EXPECT_EQ(w->Help()->OpenWindows(), 1);
  EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(Help, F1InsideAModalDialogGivesAHelpWindowThatDialogOwns) {
  auto w = Connected();
  QString page, anchor;
  QWidget* owner = nullptr;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    QTest::keyClick(focus, Qt::Key_F1);
    QTextBrowser* b = w->Help()->Browser();
    page = Page(b);
    anchor = Anchor(b);
    owner = b ? b->window()->parentWidget() : nullptr;
    EXPECT_EQ(owner, dialog);
    static_cast<QDialog*>(dialog)->reject();
  });
  w->Action(EditorAction::acConnectSetting)->trigger();
  EXPECT_EQ(page, QStringLiteral("connect.html"));
  EXPECT_EQ(anchor, QStringLiteral("list"));
  EXPECT_NE(owner, nullptr);
  // The help window went with the dialog that owned it.
  EXPECT_EQ(w->Help()->OpenWindows(), 0);
}

TEST_F(Help, TheMenuCommandOpensTheContentsAndAnAnchorScrollsThePage) {
  auto w = Connected();
  w->Action(EditorAction::acHelpContents)->trigger();
  QTextBrowser* b = w->Help()->Browser();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Page(b), QStringLiteral("index.html"));
  EXPECT_TRUE(b->toPlainText().contains(Q("目次")));
  // A section far down its page is scrolled into view.
  b->window()->resize(700, 400);
  ASSERT_TRUE(w->Help()->ShowTopic(QStringLiteral("result.html#dif")));
  QApplication::processEvents();
  EXPECT_GT(b->verticalScrollBar()->value(), 0);
}

TEST_F(Help, EveryWindowsPageAndSectionExists) {
  const QString dir = HelpDir();
  ASSERT_FALSE(dir.isEmpty());
  for (const QString& topic : HelpTopics()) {
    const QString file = topic.section(QLatin1Char('#'), 0, 0);
    const QString anchor = topic.section(QLatin1Char('#'), 1);
    QFile f(dir + QLatin1Char('/') + file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << topic.toStdString();
    const QString html = QString::fromUtf8(f.readAll());
    if (!anchor.isEmpty()) {
      EXPECT_TRUE(html.contains(QStringLiteral("id=\"%1\"").arg(anchor))) << topic.toStdString();
    }
  }
}

TEST_F(Help, TheHelpIsFoundBesideAnInstalledProgramFirst) {
  // PREFIX/bin/tolvane finds PREFIX/share/tolvane/help, wherever PREFIX is.
  TempDir prefix;
  QDir().mkpath(QString::fromStdString(prefix.File("bin")));
  EXPECT_NE(HelpDirFor(QString::fromStdString(prefix.File("bin"))),
            QDir::cleanPath(QString::fromStdString(prefix.File("share/tolvane/help"))))
      << "no help there yet";
  QDir().mkpath(QString::fromStdString(prefix.File("share/tolvane/help")));
  WriteFile(prefix.File("share/tolvane/help/index.html"), "<html></html>");
  EXPECT_EQ(HelpDirFor(QString::fromStdString(prefix.File("bin"))),
            QDir::cleanPath(QString::fromStdString(prefix.File("share/tolvane/help"))));
  // The build tree has no share/ beside bin/ and reads the help it was built with.
  EXPECT_TRUE(QFile::exists(HelpDir() + QStringLiteral("/index.html")));
}

}  // namespace
}  // namespace tolvane::test
