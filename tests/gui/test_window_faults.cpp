// What a person meets in the windows: drops on the editor pane, long paths,
// typed numbers, the tool bar, Japanese standard texts, dialog shapes and sizes, the
// connection list, file filters, the result window's place and row numbers, and the question
// before a file is replaced.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolBar>
#include <QComboBox>
#include <QTest>
#include <QUrl>
#include <sys/stat.h>

#include "common/AboutDialog.h"
#include "app/SqlEditor.h"
#include "common/ElidedLabel.h"
#include "connect/Ufrmconnectlist.h"
#include "connect/Ufrmconnectsetting.h"
#include "data/DataSourceTypes.h"
#include "gui/FixedDialogs.h"
#include "gui/GuiFixture.h"
#include "gui/ModalDriver.h"
#include "result/Ufrmresult.h"
#include "result/Ufrmresultsearch.h"
#include "settings/Ufrmsetting.h"

using namespace tolvane;
using test::S;

namespace {

class WindowFaults : public test::Editor {
 protected:
  // The base set-up runs first; the history is then emptied before each test.
  void SetUp() override {
    Editor::SetUp();
    EmptyHistory();
  }
  // Shows the editor and processes pending events, so it is laid out before the test starts.
  std::unique_ptr<TfrmEditor> Window() {
    auto w = std::make_unique<TfrmEditor>();
    w->show();
    QApplication::processEvents();
    return w;
  }
  // Waits until `done` holds or a second has passed.
  static bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 3000) QTest::qWait(10);
    return done();
  }
  // Scripted file and font dialogs: tests queue the files to return and a font to pick, and read
  // each request back from `asked`.
  test::ScriptedDialogs dialogs;
};

// Delivers a drag and drop at `at` of `pane` as the window system does: to
// the widget under the point that accepts drops, entering, moving, dropping.
bool DropOn(QWidget* pane, const QPoint& at, const QMimeData& data) {
  QWidget* window = pane->window();
  const QPoint inWindow = pane->mapTo(window, at);
  // childAt finds the deepest widget under the point; the loop climbs to the first ancestor that
  // accepts drops, or stops at a window.
  QWidget* target = window->childAt(inWindow);
  if (!target) target = window;
  while (target && !target->acceptDrops() && !target->isWindow()) target = target->parentWidget();
  // Every event carries the point in the target's own coordinates.
  const QPoint local = target->mapFrom(window, inWindow);
  QDragEnterEvent enter(local, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  // If the enter event is refused, no move or drop is sent and the result is false.
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(local, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  QDropEvent drop(QPointF(local), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

// Any character at or above U+3000 counts as Japanese text here.
bool HasJapanese(const QString& text) {
  for (QChar c : text)
    if (c.unicode() >= 0x3000) return true;
  return false;
}

// --- files dropped on the editor pane ---

TEST_F(WindowFaults, AFileDroppedOnTheEditorPaneIsLoadedNotPasted) {
  const QString path = ToQ(home.File("dropped.sql"));
  test::WriteFile(home.File("dropped.sql"), S("SELECT '日本' FROM t;"));
  auto w = Window();
  w->Editor()->setPlainText(QStringLiteral("old text"));
  // What a file manager offers: the file's URL, and the URL as text.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  data.setText(QUrl::fromLocalFile(path).toString());
  EXPECT_TRUE(DropOn(w->Editor()->viewport(), QPoint(30, 10), data));
  EXPECT_EQ(w->Editor()->toPlainText(), Q("SELECT '日本' FROM t;"));
  EXPECT_FALSE(w->Editor()->toPlainText().contains(QStringLiteral("file:")));
  // The dropped file becomes the editor's file, and status panel 0 shows its path.
  EXPECT_EQ(w->FilePath(), path);
  EXPECT_EQ(w->StatusText(0), path);
}

// A large file dropped on the pane goes in with its progress in a dialog:
// without Esc the whole text arrives, with Esc the pane is left empty and
// untitled (nothing half loaded that a save would write back).
TEST_F(WindowFaults, ALargeDroppedFileShowsItsProgressAndStopsOnEsc) {
  std::string sql;
  // Appends CRLF-terminated INSERT lines until the text reaches 3 MiB, enough to make the drop
  // show a progress dialog.
  for (int i = 0; sql.size() < 3u * 1024 * 1024; ++i)
    sql += "INSERT INTO t VALUES (" + std::to_string(i) + ", '" + S("名前") + "');\r\n";
  test::WriteFile(home.File("large.sql"), sql);
  const QString path = ToQ(home.File("large.sql"));
  // As the dialog shows: a look at it, then (when `esc`) Esc on it.
  struct EscOnProgress : QObject {
    bool esc = false;
    QString title;
    bool eventFilter(QObject* o, QEvent* e) override {
      // The empty-title check handles only the first show in each round; the test clears the title
      // before every drop.
      if (e->type() == QEvent::Show && o->objectName() == QStringLiteral("dlgProgress") && title.isEmpty()) {
        auto* dialog = static_cast<QWidget*>(o);
        title = dialog->windowTitle();
        if (esc)
          QCoreApplication::postEvent(dialog->focusWidget() ? dialog->focusWidget() : dialog,
                                      new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
      }
      // Returning false lets every event go on to its target unchanged.
      return false;
    }
  } watch;
  qApp->installEventFilter(&watch);
  // The Esc round runs first, then a round that lets the load finish.
  for (const bool esc : {true, false}) {
    auto w = Window();
    w->Editor()->setPlainText(QStringLiteral("old text"));
    watch.esc = esc;
    watch.title.clear();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    EXPECT_TRUE(DropOn(w->Editor()->viewport(), QPoint(30, 10), data));
    EXPECT_EQ(watch.title, Q("ﾌｧｲﾙを開く"));
    // Once DropOn returns, the progress dialog is no longer a child of the window.
    EXPECT_EQ(w->findChild<QDialog*>(QStringLiteral("dlgProgress")), nullptr);  // gone
    if (esc) {
      EXPECT_TRUE(w->Editor()->toPlainText().isEmpty());
      EXPECT_EQ(w->FilePath(), QStringLiteral("Untitled"));
    } else {
      // The file's CRLF line ends arrive as LF in the editor, so the expected text is converted
      // the same way.
      QString expected = Q(sql.c_str());
      expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      EXPECT_TRUE(w->Editor()->toPlainText() == expected);
      EXPECT_EQ(w->FilePath(), path);
      // Loading leaves no undo step behind.
      EXPECT_FALSE(w->Editor()->document()->isUndoAvailable());
    }
  }
  qApp->removeEventFilter(&watch);
}

TEST_F(WindowFaults, TextDroppedOnTheEditorPaneIsStillInserted) {
  auto w = Window();
  w->Editor()->setPlainText(QStringLiteral("SELECT "));
  QMimeData data;
  data.setText(QStringLiteral("1"));
  // The drop point lies right of the short line, and the dropped text ends up at its end: "SELECT
  // 1".
  EXPECT_TRUE(DropOn(w->Editor()->viewport(), QPoint(200, 5), data));
  EXPECT_EQ(w->Editor()->toPlainText(), QStringLiteral("SELECT 1"));
  EXPECT_EQ(w->FilePath(), QStringLiteral("Untitled"));
}

// --- a long path in the status bar ---

TEST_F(WindowFaults, ALongFilePathIsElidedAndNeverWidensTheWindow) {
  std::string dir = home.path();
  // Four folder levels of 60 letters each, plus the home path and the file name, give a path of at
  // least 285 characters.
  for (int i = 0; i < 4; ++i) {
    dir += "/" + std::string(60, static_cast<char>('a' + i));
    ::mkdir(dir.c_str(), 0700);
  }
  const std::string file = dir + "/long_name_of_a_query_file.sql";
  ASSERT_GE(file.size(), 285u);
  test::WriteFile(file, "SELECT 1");
  auto w = Window();
  const int width = w->width();
  // The scripted open dialog returns this path.
  dialogs.files = {ToQ(file)};
  w->Action(EditorAction::acFileOpen)->trigger();
  QApplication::processEvents();
  // Opening the file leaves the window width unchanged, and neither minimum grows beyond it.
  EXPECT_EQ(w->width(), width);
  EXPECT_LE(w->minimumSizeHint().width(), width);
  EXPECT_LE(w->minimumWidth(), width);
  auto* panel = w->findChild<ElidedLabel*>(QStringLiteral("panel0"));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->text(), ToQ(file));  // the whole path is kept
  // The label keeps the whole path but shows it cut on the left: the shown text starts with an
  // ellipsis (U+2026) and ends with the file name.
  EXPECT_TRUE(panel->ShownText().startsWith(QChar(0x2026))) << panel->ShownText().toStdString();
  EXPECT_TRUE(panel->ShownText().endsWith(QStringLiteral("long_name_of_a_query_file.sql")));
  EXPECT_LE(panel->width(), width);
}

// --- the tool bar ---

TEST_F(WindowFaults, TheToolBarShowsEveryButtonAndTheSessionSelectorAtTheFirstSize) {
  auto w = Window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  auto* bar = w->findChild<QToolBar*>(QStringLiteral("tbrEditor"));
  auto* selector = w->findChild<QComboBox*>(QStringLiteral("cboSessions"));
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(selector, nullptr);
  // The widest the bar gets: during a run its stop button shows as well.
  w->Action(EditorAction::acSqlCancel)->setVisible(true);
  QApplication::processEvents();
  // A tool bar too narrow for its items hides the last ones behind its
  // extension button: the selector first.
  EXPECT_TRUE(selector->isVisible()) << "window " << w->width() << ", tool bar needs "
                                     << bar->sizeHint().width();
  // The selector ends inside the bar's contents, and every non-separator action has a widget that
  // is visible.
  EXPECT_LE(selector->geometry().right(), bar->contentsRect().right());
  for (QAction* a : bar->actions())
    if (!a->isSeparator()) {
      QWidget* item = bar->widgetForAction(a);
      ASSERT_NE(item, nullptr);
      EXPECT_TRUE(item->isVisible()) << a->text().toStdString();
    }
}

// --- typed numbers in the settings dialog ---

TEST_F(WindowFaults, TypedNumbersAreClampedWhenTheFieldLosesTheFocus) {
  // Each case names a page of the settings dialog, a pointer to the spin box, an optional pointer
  // to the check box that enables it, the text to type and the value expected after clamping.
  struct Case {
    const char* page;
    QSpinBox* TfrmSetting::*field;
    QCheckBox* TfrmSetting::*enable;
    const char* typed;
    int expected;
  };
  // Examples: history 5 becomes 20, 999 becomes 256 and empty becomes 20; alpha 5 becomes 20 and
  // 999 becomes 255; max rows 0 becomes 1 and 99999999999 becomes 1000000000.
  const Case cases[] = {
      {"tsHistory", &TfrmSetting::cspHistory, nullptr, "5", 20},
      {"tsHistory", &TfrmSetting::cspHistory, nullptr, "999", 256},
      {"tsHistory", &TfrmSetting::cspHistory, nullptr, "100", 100},
      {"tsHistory", &TfrmSetting::cspHistory, nullptr, "", 20},
      {"TabSheet1", &TfrmSetting::cspAlphaValue, &TfrmSetting::chkAlphaBlend, "5", 20},
      {"TabSheet1", &TfrmSetting::cspAlphaValue, &TfrmSetting::chkAlphaBlend, "999", 255},
      {"TabSheet1", &TfrmSetting::cspAlphaValue, &TfrmSetting::chkAlphaBlend, "128", 128},
      {"tsResult", &TfrmSetting::cspMaxRow, &TfrmSetting::chkMaxRow, "0", 1},
      {"tsResult", &TfrmSetting::cspMaxRow, &TfrmSetting::chkMaxRow, "99999999999", 1000000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " typed '" + c.typed + "'");
    TfrmSetting s(nullptr);
    s.show();
    s.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    s.pgConfig->setCurrentWidget(s.pgConfig->findChild<QWidget*>(QString::fromLatin1(c.page)));
    if (c.enable) {
      // Space toggles the check box only when it is unchecked, so the spin box ends up enabled
      // whatever its saved state.
      if (!(s.*c.enable)->isChecked()) {
        (s.*c.enable)->setFocus();
        QTest::keyClick(s.*c.enable, Qt::Key_Space);
      }
    }
    QSpinBox* field = s.*c.field;
    ASSERT_TRUE(field->isEnabled());
    field->setFocus();
    // Ctrl+A then Delete clears the field before the case's text is typed.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, QString::fromLatin1(c.typed));
    // Tab from whatever holds the focus moves it away; the clamp shows once the focus has left.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // the focus leaves the field
    EXPECT_NE(QApplication::focusWidget(), field->findChild<QLineEdit*>());
    EXPECT_EQ(field->value(), c.expected);
    EXPECT_EQ(field->text(), QString::number(c.expected));
    s.btWrite->click();
    // The value written by btWrite is read back through the getter that belongs to the field under
    // test.
    const int written = field == s.cspHistory ? GetHistoryNum()
                        : field == s.cspAlphaValue ? GetAlphaValue()
                                                   : GetMaxRow();
    EXPECT_EQ(written, c.expected);
  }
}

// --- Japanese standard texts ---

TEST_F(WindowFaults, StandardButtonsAndDialogsAreJapanese) {
  // The prompter is switched to real message boxes, so the box's own texts can be read.
  services.Prompter(&QtMessageBoxes());  // the real message boxes
  test::ModalDriver driver;
  QStringList buttons;
  QString caption;
  // The driver runs this handler on the next QMessageBox: it records the caption and the three
  // button texts, then clicks Cancel.
  driver.Then<QMessageBox>([&](QMessageBox* box) {
    caption = box->windowTitle();
    for (auto b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) buttons << box->button(b)->text();
    box->button(QMessageBox::Cancel)->click();
  });
  // Cancel was clicked, so the call returns kIdCancel.
  EXPECT_EQ(MsgYesNoCancel(S("置換しますか？"), nullptr), kIdCancel);
  EXPECT_EQ(caption, Q("確認"));
  ASSERT_EQ(buttons.size(), 3);
  EXPECT_EQ(buttons[0], Q("はい(&Y)"));
  EXPECT_EQ(buttons[1], Q("いいえ(&N)"));
  EXPECT_EQ(buttons[2], Q("キャンセル"));

  // The file dialog of the open command, as Qt draws it.
  services.Dialogs(&QtFileDialogs());
  auto w = Window();
  QString lookIn, fileName;
  driver.Then<QFileDialog>([&](QFileDialog* d) {
    // The labels are looked up by object name in Qt's widget file dialog; when one is missing its
    // string stays empty and the check below fails.
    if (auto* l = d->findChild<QLabel*>(QStringLiteral("lookInLabel"))) lookIn = l->text();
    if (auto* l = d->findChild<QLabel*>(QStringLiteral("fileNameLabel"))) fileName = l->text();
    d->reject();
  });
  w->Action(EditorAction::acFileOpen)->trigger();
  EXPECT_TRUE(HasJapanese(lookIn)) << lookIn.toStdString();
  EXPECT_TRUE(HasJapanese(fileName)) << fileName.toStdString();

  // The font dialog of the settings dialog.
  QStringList labels;
  driver.Then<QFontDialog>([&](QFontDialog* d) {
    for (QLabel* l : d->findChildren<QLabel*>())
      if (!l->text().isEmpty()) labels << l->text();
    d->reject();
  });
  TfrmSetting s(w.get());
  s.btFont->click();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), HasJapanese)) << labels.join(',').toStdString();
  // The English label "&Font" must not appear among the font dialog's labels.
  EXPECT_FALSE(labels.contains(QStringLiteral("&Font")));
  // Done is true once every queued handler has run.
  EXPECT_TRUE(driver.Done());
}

TEST_F(WindowFaults, ASystemErrorInAMessageIsJapanese) {
  auto w = Window();
  // The scripted open dialog returns a file that does not exist, so opening it fails with a
  // message.
  dialogs.files = {ToQ(home.File("missing.sql"))};
  w->Action(EditorAction::acFileOpen)->trigger();
  ASSERT_FALSE(prompts.shown.empty());
  const QString message = ToQ(prompts.shown.front().text);
  EXPECT_TRUE(message.contains(Q("を開けません。"))) << message.toStdString();
  EXPECT_FALSE(message.contains(QStringLiteral("No such file"))) << message.toStdString();
  // The system error is given in Japanese, not as the English "No such file".
  EXPECT_TRUE(message.contains(Q("そのようなファイルやディレクトリはありません"))) << message.toStdString();
}

// --- the result window's row numbers ---

TEST_F(WindowFaults, TheRowNumberColumnIsWideEnoughForTheLastRowNumber) {
  auto w = Connected();
  // A recursive CTE yields 123456 rows, so the last row number has six digits.
  Run(*w, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 123456) "
          "SELECT i FROM n");
  ASSERT_EQ(w->ResultWindows().size(), 1u);
  TfrmResult* r = w->ResultWindows()[0];
  QApplication::processEvents();
  GridView* grid = r->VSFlexGrid1();
  ASSERT_EQ(grid->Model()->rowCount(), 123456);
  QHeaderView* numbers = grid->verticalHeader();
  EXPECT_TRUE(numbers->isVisible());
  // The last row's number in the header's own font, with its margins.
  const int needed = QFontMetrics(numbers->font()).horizontalAdvance(QStringLiteral("123456"));
  EXPECT_GT(numbers->width(), needed) << numbers->width() << " for " << needed;
  // The width still holds after scrolling to the last row.
  grid->scrollToBottom();
  QApplication::processEvents();
  EXPECT_GT(numbers->width(), needed);
}

// --- the result search list ---

TEST_F(WindowFaults, TheResultSearchListShowsItsColumnsWhole) {
  auto w = Connected();
  Run(*w, "SELECT 1 AS a");
  Run(*w, "SELECT 2 AS b");
  ASSERT_EQ(w->ResultWindows().size(), 2u);
  bool checked = false;
  // Called for each modal dialog; anything that is not the result search list returns 0 at once.
  services.RunModal([&](QDialog& d) {
    auto* search = qobject_cast<TfrmResultSearch*>(&d);
    if (!search) return 0;
    d.show();
    QApplication::processEvents();
    GridView* grid = search->vfgResult;
    const int dpi = grid->logicalDpiX();
    // The number column is 600 twips at the screen's resolution.
    EXPECT_GE(grid->verticalHeader()->width(), 600 * dpi / 1440);
    EXPECT_TRUE(grid->verticalHeader()->isVisible());
    // The date and time and the memo fit their columns.
    const QFontMetrics fm(grid->font());
    for (int r = 0; r < grid->Model()->rowCount(); ++r) {
      for (int c = 0; c < 2; ++c) {
        // Only the first line of each cell is measured, and it needs 6 pixels of margin.
        const QString text = grid->Model()->index(r, c).data().toString().section(QLatin1Char('\n'), 0, 0);
        EXPECT_GE(grid->columnWidth(c), fm.horizontalAdvance(text) + 6) << text.toStdString();
      }
    }
    // At 96 dpi, 1800 twips are 120 pixels and 3440 twips are 229 (integer division of 330240 by
    // 1440).
    EXPECT_GE(grid->columnWidth(0), 1800 * dpi / 1440);
    EXPECT_GE(grid->columnWidth(1), 3440 * dpi / 1440);
    checked = true;
    return 0;
  });
  w->Action(EditorAction::acFindResultSearch)->trigger();
  EXPECT_TRUE(checked);
}

// --- dialogs of a fixed size ---

TEST_F(WindowFaults, FixedDialogsHaveNoMinimiseOrMaximiseAndCannotBeResized) {
  WriteConnect("1", "db,0;" + Db());
  cBrenmoSessions sessions;
  sessions.KeepSavedOnDestroy();
  auto w = Window();
  // Each fixed dialog has a close button only, and equal minimum, maximum and current sizes, so it
  // cannot be resized.
  auto fixed = test::FixedDialogs(w.get(), sessions);
  for (auto& d : fixed) {
    SCOPED_TRACE(d->objectName().toStdString());
    d->show();
    QApplication::processEvents();
    const Qt::WindowFlags f = d->windowFlags();
    EXPECT_TRUE(f & Qt::CustomizeWindowHint);
    EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    EXPECT_EQ(d->minimumSize(), d->maximumSize());
    EXPECT_EQ(d->size(), d->minimumSize());
    d->hide();
  }
}

// --- the connection list ---

TEST_F(WindowFaults, TheConnectionListOpensWithTheWholeRowAndThePasswordInView) {
  const std::string longSource = home.File(std::string(70, 'x') + ".db");
  // Source paths of 70 x's make the rows wider than the grid, which tests the scrolling.
  WriteConnect("1", "first,0;{SQLite3 ODBC Driver}," + longSource + ",someone,secret,");
  WriteConnect("2", "second,0;{SQLite3 ODBC Driver}," + longSource + ",other,password2,");
  cBrenmoSessions sessions;
  sessions.KeepSavedOnDestroy();
  // Session 2 is active, so its row, index 1, opens as the current row.
  sessions.SetActive(2);
  TfrmConnectList list(nullptr, sessions);
  list.show();
  QApplication::processEvents();
  GridView* grid = list.VSFlexGrid1;
  const QModelIndex current = grid->currentIndex();
  ASSERT_TRUE(current.isValid());
  EXPECT_EQ(current.row(), 1);  // the active session's row
  EXPECT_TRUE(grid->selectionModel()->isRowSelected(current.row(), QModelIndex()));
  // Seven indexes: the whole row is selected, one index per column.
  EXPECT_EQ(grid->selectionModel()->selectedIndexes().size(), 7);
  // The password column (the last) is inside the visible area.
  const QRect password = grid->visualRect(grid->Model()->index(current.row(), 6));
  EXPECT_TRUE(grid->viewport()->rect().contains(password))
      << password.x() << "+" << password.width() << " in " << grid->viewport()->width();
  EXPECT_FALSE(grid->verticalHeader()->isVisible());  // column 0 is hidden
  list.reject();
}

TEST_F(WindowFaults, DoubleClickingTheListOpensTheSettingsDialogLikeEnter) {
  // Counts how often the settings dialog opens; each one is rejected at once.
  int opened = 0;
  services.RunModal(test::Driving<TfrmConnectSetting>([&](TfrmConnectSetting&) {
    ++opened;
    return QDialog::Rejected;
  }));
  {  // an empty list: the space below the header
    cBrenmoSessions sessions;
    sessions.KeepSavedOnDestroy();
    TfrmConnectList list(nullptr, sessions);
    list.show();
    QApplication::processEvents();
    // (40, 60) falls below the header of an empty list; the double click opens the dialog once.
    QTest::mouseDClick(list.VSFlexGrid1->viewport(), Qt::LeftButton, {}, QPoint(40, 60));
    EXPECT_EQ(opened, 1);
    list.reject();
  }
  {  // on a session's row: once, not twice
    WriteConnect("1", "one,0;" + Db());
    cBrenmoSessions sessions;
    sessions.KeepSavedOnDestroy();
    TfrmConnectList list(nullptr, sessions);
    list.show();
    QApplication::processEvents();
    GridView* grid = list.VSFlexGrid1;
    const QRect cell = grid->visualRect(grid->Model()->index(0, 2));
    // A double click on row 0 raises the count by exactly one, to 2.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(opened, 2);
    list.reject();
  }
}

// --- file filters ---

TEST_F(WindowFaults, FileFiltersNameEachPatternOnce) {
  cBrenmoSessions sessions;
  sessions.KeepSavedOnDestroy();
  TfrmConnectSetting d(nullptr, sessions);
  struct Case {
    const char* type;
    const char* filter;
  };
  // Qt filter syntax: a name with its patterns in parentheses, then ";;All Files (*)"; each
  // pattern appears once.
  const Case cases[] = {
      {"Access97", "MicroSoft Access (*.mdb *.mde);;All Files (*)"},
      {"Access2007", "MicroSoft Access (*.accdb);;All Files (*)"},
      {"Excel2007", "MicroSoft Excel (*.xlsx);;All Files (*)"},
      {"Text(Csv)", "Text Files (*.txt *.csv);;All Files (*)"},
      {"Html", "HTML Files (*.html);;All Files (*)"},
  };
  for (const Case& c : cases) {
    d.cboDataSourceType->setCurrentText(QString::fromLatin1(c.type));
    d.btnRefer->click();
    // Each btnRefer click records one request in dialogs.asked, and the last one holds the filter
    // for the type just chosen.
    ASSERT_FALSE(dialogs.asked.empty());
    EXPECT_EQ(dialogs.asked.back().filter, QString::fromLatin1(c.filter)) << c.type;
  }
}

TEST_F(WindowFaults, AFilterFindsFilesWhateverTheirLetterCase) {
  const std::string dir = home.File("sources");
  ::mkdir(dir.c_str(), 0700);
  // Three names match the mdb and mde patterns in different letter cases; other.txt must not show.
  for (const char* name : {"UPPER.MDB", "lower.mdb", "Mixed.Mde", "other.txt"})
    test::WriteFile(dir + "/" + name, "x");
  services.Dialogs(&QtFileDialogs());
  test::ModalDriver driver;
  QStringList shown;
  driver.Then<QFileDialog>([&](QFileDialog* d) {
    auto* view = d->findChild<QListView*>(QStringLiteral("listView"));
    // The folder is read in the background; wait for the matching files.
    WaitFor([&] { return view && view->model()->rowCount(view->rootIndex()) >= 3; });
    if (view)
      for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
        shown << view->model()->index(r, 0, view->rootIndex()).data().toString();
    d->reject();
  });
  Dialogs().OpenFile(nullptr, ToQ(dir), QtFilter(ToQ(FilterOf("Access97"))), QStringLiteral("mdb"));
  // Sorting by code point puts "Mixed" (M) before "UPPER" (U) before "lower" (l).
  shown.sort();
  EXPECT_EQ(shown, (QStringList{QStringLiteral("Mixed.Mde"), QStringLiteral("UPPER.MDB"),
                                QStringLiteral("lower.mdb")}));
}

// --- the result window's place ---

TEST_F(WindowFaults, TheResultWindowOpensAtItsDesignedPosition) {
  auto w = Connected();
  Run(*w, "SELECT 1 AS a");
  ASSERT_EQ(w->ResultWindows().size(), 1u);
  TfrmResult* r = w->ResultWindows()[0];
  QApplication::processEvents();
  // The frame's top-left corner is at (0, 138), and WA_Moved shows the position was set
  // explicitly, not left to the window system.
  EXPECT_EQ(r->frameGeometry().topLeft(), QPoint(0, 138));
  EXPECT_TRUE(r->testAttribute(Qt::WA_Moved));
}

// --- the settings dialog with a larger font ---

TEST_F(WindowFaults, EverySettingsTabIsInViewWithATwelvePointFont) {
  FontSpec f;
  f.name = S("ＭＳ Ｐゴシック");
  f.size = 12;
  SetFontInfo(f);
  // In the first round the 12-point font comes from the settings; in the second the settings say 9
  // and 12 points is picked in the font dialog.
  for (bool chooseInDialog : {false, true}) {
    SCOPED_TRACE(chooseInDialog ? "font chosen in the dialog" : "font from the settings");
    if (chooseInDialog) {
      f.size = 9;
      SetFontInfo(f);
    }
    TfrmSetting s(nullptr);
    s.show();
    QApplication::processEvents();
    if (chooseInDialog) {
      QFont big = s.font();
      big.setPointSize(12);
      dialogs.font = big;
      s.btFont->click();
      QApplication::processEvents();
    }
    EXPECT_EQ(s.font().pointSize(), 12);
    QTabBar* bar = s.pgConfig->tabBar();
    ASSERT_EQ(bar->count(), 7);
    for (int i = 0; i < bar->count(); ++i) {
      // Each tab lies inside the bar and ends within the dialog's width.
      EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << bar->tabText(i).toStdString();
      EXPECT_LE(bar->mapTo(&s, bar->tabRect(i).topRight()).x(), s.width()) << bar->tabText(i).toStdString();
    }
    EXPECT_LE(s.width(), s.screen()->availableGeometry().width());
  }
}

// --- replacing an existing file ---

TEST_F(WindowFaults, SaveAsAsksForTheConfirmationBeforeReplacing) {
  auto w = Window();
  w->Editor()->setPlainText(QStringLiteral("SELECT 1"));
  dialogs.files = {ToQ(home.File("q.sql"))};
  w->Action(EditorAction::acFileSaveAs)->trigger();
  ASSERT_EQ(dialogs.asked.size(), 1u);
  // Save As asks with confirmOverwrite, and so does Save on a new untitled text, which goes
  // through the same dialog.
  EXPECT_TRUE(dialogs.asked.back().confirmOverwrite);
  w->Action(EditorAction::acFileNew)->trigger();
  w->Action(EditorAction::acFileSave)->trigger();  // an untitled text: save as
  ASSERT_EQ(dialogs.asked.size(), 2u);
  EXPECT_TRUE(dialogs.asked.back().confirmOverwrite);
}

TEST_F(WindowFaults, TheRealSaveDialogAsksAndNoKeepsTheFile) {
  const std::string existing = home.File("exists.sql");
  test::WriteFile(existing, "keep me");
  auto w = Window();
  w->Editor()->setPlainText(QStringLiteral("new text"));
  services.Dialogs(&QtFileDialogs());
  services.Prompter(&QtMessageBoxes());
  test::ModalDriver driver;
  bool confirmationOn = false;
  QString question;
  // The handlers run in order: the file dialog, its overwrite question, then the file dialog shown
  // again after No.
  driver.Then<QFileDialog>([&](QFileDialog* d) {
    // The question is on when DontConfirmOverwrite is not set.
    confirmationOn = !d->testOption(QFileDialog::DontConfirmOverwrite);
    auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(ToQ(existing));
    // Enter in the name field: the dialog's own question comes up.
    QTimer::singleShot(0, name, [name] { QTest::keyClick(name, Qt::Key_Return); });
  });
  driver.Then<QMessageBox>([&](QMessageBox* box) {
    question = box->text();
    // Clicking No returns to the file dialog, which the third handler rejects.
    QTimer::singleShot(0, box, [box] { box->button(QMessageBox::No)->click(); });
  });
  driver.Then<QFileDialog>([&](QFileDialog* d) { d->reject(); });
  w->Action(EditorAction::acFileSaveAs)->trigger();
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(confirmationOn);
  EXPECT_TRUE(question.contains(QStringLiteral("exists.sql"))) << question.toStdString();
  EXPECT_TRUE(HasJapanese(question)) << question.toStdString();
  // The file keeps its text, and the editor stays untitled.
  EXPECT_EQ(test::ReadFile(existing), "keep me");
  EXPECT_EQ(w->FilePath(), QStringLiteral("Untitled"));
}

// --- large files ---

// A large file named at start (tolvane big.sql) opens with its progress
// dialog in front of the window already shown, not alone before it.
TEST_F(WindowFaults, ALargeFileNamedAtStartOpensInFrontOfTheShownWindow) {
  std::string big;
  while (big.size() <= static_cast<size_t>(SqlEditor::kLargeText)) big += "SELECT a FROM t WHERE b = 'x';\r\n";
  test::WriteFile(home.File("big.sql"), big);
  std::unique_ptr<TfrmEditor> w;
  bool dialogShown = false, windowShownBefore = false;
  struct OnShow : QObject {
    std::function<void(QObject*)> seen;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show) seen(o);
      return false;
    }
  } onShow;
  // Only the first dialog with the progress title counts; it records whether the editor was
  // already visible at that moment.
  onShow.seen = [&](QObject* o) {
    auto* d = qobject_cast<QDialog*>(o);
    if (!d || d->windowTitle() != QStringLiteral("ﾌｧｲﾙを開く") || dialogShown) return;
    dialogShown = true;
    windowShownBefore = w && w->isVisible();
  };
  qApp->installEventFilter(&onShow);
  // Constructing with a path names the file at start; the window is shown just after, and the
  // progress dialog has to follow that show.
  w = std::make_unique<TfrmEditor>(ToQ(home.File("big.sql")));
  w->show();
  EXPECT_TRUE(WaitFor([&] { return w->FilePath() == ToQ(home.File("big.sql")); }));
  qApp->removeEventFilter(&onShow);
  EXPECT_TRUE(dialogShown);
  EXPECT_TRUE(windowShownBefore);
  // Turning LF back into CRLF gives the file's bytes exactly.
  EXPECT_EQ(FromQ(w->Editor()->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n"))), big);
}

TEST_F(WindowFaults, ALargeFileOpensWithoutHighlightingOrLineNumbers) {
  std::string big;
  while (big.size() <= static_cast<size_t>(SqlEditor::kLargeText)) big += "SELECT a FROM t WHERE b = 'x';\r\n";
  test::WriteFile(home.File("big.sql"), big);
  auto w = Window();
  SqlEditor* editor = w->Editor();
  editor->setPlainText(QStringLiteral("SELECT 1"));
  // A small text gets formats (highlighting), and a viewport placed right of the frame leaves room
  // for line numbers.
  EXPECT_FALSE(editor->document()->firstBlock().layout()->formats().isEmpty()) << "small texts are highlighted";
  EXPECT_GT(editor->viewport()->x(), editor->frameWidth()) << "and numbered";

  dialogs.files = {ToQ(home.File("big.sql"))};
  w->Action(EditorAction::acFileOpen)->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(editor->Decorated());
  EXPECT_TRUE(editor->document()->firstBlock().layout()->formats().isEmpty());
  // The text ends in CRLF, so its last block is empty; the one before it is the last SQL line.
  EXPECT_TRUE(editor->document()->lastBlock().previous().layout()->formats().isEmpty());
  // The viewport starts at the frame: no line-number margin.
  EXPECT_EQ(editor->viewport()->x(), editor->frameWidth());
  EXPECT_EQ(FromQ(editor->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n"))), big);
  // Editing goes on as usual, without highlighting.
  editor->moveCursor(QTextCursor::Start);
  QTest::keyClicks(editor, QStringLiteral("-- "));
  EXPECT_TRUE(editor->toPlainText().startsWith(QStringLiteral("-- SELECT a")));
  EXPECT_TRUE(editor->document()->firstBlock().layout()->formats().isEmpty());

  // A new, small text is highlighted and numbered again.
  w->Action(EditorAction::acFileNew)->trigger();
  QTest::keyClicks(editor, QStringLiteral("SELECT 2"));
  QApplication::processEvents();
  EXPECT_TRUE(editor->Decorated());
  EXPECT_FALSE(editor->document()->firstBlock().layout()->formats().isEmpty());
  EXPECT_GT(editor->viewport()->x(), editor->frameWidth());
}

}  // namespace
