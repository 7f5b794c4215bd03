#pragma once
// Shared set-up of the window tests: a private TOLVANE_HOME, message boxes
// answered by the test, file and font dialogs answered by the test.
#include <QApplication>
#include <QDeadlineTimer>
#include <deque>
#include <functional>
#include <optional>

#include "common/Dialogs.h"
#include "common/MessageBoxes.h"
#include "common/QtPlatform.h"
#include "common/QtText.h"
#include "common/Services.h"
#include "app/Ufrmeditor.h"
#include "data/cAdo.h"
#include "settings/Fbrenmoini.h"
#include "support/TestSupport.h"

namespace tolvane::test {

// Answers every message box and remembers what it showed.
class ScriptedPrompter : public IPrompter {
 public:
  struct Shown {
    std::string text, caption;
    MsgIcon icon;
    MsgButtons buttons;
  };
  ScriptedPrompter() { scope_.Prompter(this); }
  int Show(const std::string& text, const std::string& caption, MsgIcon icon, MsgButtons buttons,
           QWidget*) override {
    return Record({text, caption, icon, buttons});
  }
  int Record(Shown s) {
    const MsgButtons buttons = s.buttons;
    shown.push_back(std::move(s));
    // What happens while a modal box is open (events keep running), before
    // the answer.
    if (whileShown) whileShown();
    if (!answers.empty()) {
      int a = answers.front();
      answers.pop_front();
      return a;
    }
    return buttons == kButtonsYesNo || buttons == kButtonsYesNoCancel ? kIdYes : kIdOk;
  }
  std::vector<Shown> shown;
  std::deque<int> answers;
  std::function<void()> whileShown;

 private:
  ScopedServices scope_;
};

class Editor : public HomeTest {
 protected:
  void SetUp() override {
    // The exception display of the windows goes through the prompter too.
    services.Exceptions(&display_);
  }
  std::string Db(const std::string& name = "gui.db") const {
    return "{SQLite3 ODBC Driver}," + home.File(name) + ",,,";
  }
  // tolvane.ini is Shift-JIS.
  void SaveSessions(const std::string& connectSection) {
    WriteFile(IniPath(), test::Sjis("[Connect]\r\n" + connectSection));
  }
  void EmptyHistory() { WriteFile(home.File("SQLHistory.Dat"), ""); }
  static QString Title(TfrmEditor& w) { return w.windowTitle(); }
  static bool On(TfrmEditor& w, EditorAction action) { return w.Action(action)->isEnabled(); }
  static std::string NameOf(TfrmEditor& w, EditorAction action) {
    return w.Action(action)->objectName().toStdString();
  }
  // Makes a database with table t of `rows` rows (id, name with NULLs).
  void MakeTable(int rows) {
    cAdo ado(Db());
    ASSERT_TRUE(ado.Connect());
    int n = 0;
    ASSERT_TRUE(ado.ExecuteCommand("CREATE TABLE t (id INTEGER, name TEXT)", n));
    ASSERT_TRUE(ado.ExecuteCommand(
        "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " +
            std::to_string(rows) + ") INSERT INTO t SELECT i, CASE WHEN i % 2 = 0 THEN NULL ELSE '" +
            S("名前") + "' || i END FROM s",
        n));
  }
  std::unique_ptr<TfrmEditor> Connected() {
    WriteConnect("1", "db,1;" + Db());
    EmptyHistory();
    auto w = std::make_unique<TfrmEditor>();
    w->show();
    w->RestoreConnections();
    return w;
  }
  void Run(TfrmEditor& w, const std::string& sql) {
    w.Editor()->setPlainText(ToQ(sql));
    w.Action(EditorAction::acSqlExecute)->trigger();
    WaitForRun(w);
  }
  // Lets the window's events run until its run has ended (at most a minute).
  static void WaitForRun(TfrmEditor& w) {
    QDeadlineTimer deadline(60000);
    while (w.Running() && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_FALSE(w.Running()) << "the run did not end";
  }

  GuiExceptionDisplay display_;
  ScriptedPrompter prompts;
  // Services the test replaces (modal dialogs, for one); put back at its end.
  ScopedServices services;
};

// A modal-dialog runner for dialogs of type D: `drive` answers the dialog and
// returns its result; any other dialog is a failure of the test.
template <typename D, typename F>
std::function<int(QDialog&)> Driving(F drive) {
  return [drive](QDialog& d) mutable {
    auto* dialog = qobject_cast<D*>(&d);
    if (!dialog) {
      ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
      return static_cast<int>(QDialog::Rejected);
    }
    return static_cast<int>(drive(*dialog));
  };
}

// Answers file and font dialogs from queues and remembers what they offered.
class ScriptedDialogs : public IDialogs {
 public:
  ScriptedDialogs() { scope_.Dialogs(this); }
  struct Asked {
    QString fileName, dir, filter, suffix;
    bool confirmOverwrite = false;  // a save dialog that asks before replacing
  };
  std::optional<QString> OpenFile(QWidget*, const QString& dir, const QString& filter,
                                  const QString& suffix) override {
    asked.push_back({QString(), dir, filter, suffix});
    return Next();
  }
  std::optional<QString> SaveFile(QWidget*, const QString& fileName, const QString& dir,
                                  const QString& filter, const QString& suffix,
                                  bool confirmOverwrite) override {
    asked.push_back({fileName, dir, filter, suffix, confirmOverwrite});
    return Next();
  }
  std::optional<QFont> ChooseFont(QWidget*, const QFont&) override { return font; }
  std::optional<QString> Next() {
    if (files.empty()) return std::nullopt;
    auto f = files.front();
    files.pop_front();
    return f;
  }
  std::deque<std::optional<QString>> files;
  std::vector<Asked> asked;
  std::optional<QFont> font;

 private:
  ScopedServices scope_;
};


}  // namespace tolvane::test
