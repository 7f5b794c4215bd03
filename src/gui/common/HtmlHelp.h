#pragma once
// The help object: shows the program's own HTML manual in a viewer window,
// and opens the page of the focused window when F1 is pressed anywhere.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QObject;
class QTextBrowser;
class QWidget;

namespace tolvane {

// The page of the manual for a window, found by its object name (or its
// class name without the leading "T"): "result.html", "connect.html#list".
// Empty when the manual has no page for it.
QString HelpTopicFor(const QWidget* window);

// Every page of the manual that a window opens ("result.html#search").
QStringList HelpTopics();

class cHtmlHelp {
 public:
  // Starts watching for F1 in every window of the application.
  cHtmlHelp();
  // Closes every help window it opened and stops watching F1.
  ~cHtmlHelp();
  cHtmlHelp(const cHtmlHelp&) = delete;
  cHtmlHelp& operator=(const cHtmlHelp&) = delete;

  // Opens the help at its first page, without an owner window. The name of
  // the original help file ("tolvane.chm") stands for the installed manual.
  bool ShowHelp(const QString& fileName);
  // Opens the page for `window`, or the first page when it has none.
  bool ShowHelpFor(const QWidget* window);
  // Opens a page of the manual ("result.html#dif"). False, with a warning,
  // when the manual cannot be found.
  bool ShowTopic(const QString& topic);

  int OpenWindows() const;
  // The page browser of the help window opened last, or nullptr.
  QTextBrowser* Browser() const;

 private:
  std::vector<QPointer<QWidget>> windows_;
  std::unique_ptr<QObject> keyFilter_;
};

}  // namespace tolvane
