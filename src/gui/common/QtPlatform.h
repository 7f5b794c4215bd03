#pragma once
// The GUI's implementations of the core's seams: the exception display shows
// a message box through the prompter, the clipboard is the system one.
#include <functional>

#include "data/DbStatus.h"
#include "platform/Clipboard.h"
#include "platform/Exceptions.h"

class QWidget;

namespace tolvane {

// Runs `fn` on the application's (the windows') thread and waits for it;
// on that thread it simply runs. Never call it from a worker that the
// windows' thread waits for without processing events.
void RunOnWindowThread(const std::function<void()>& fn);

// Shows on the windows' thread whatever thread the failure comes from, in
// an error box captioned "エラー".
class GuiExceptionDisplay : public IExceptionDisplay {
 public:
  void ShowException(const std::string& message) override;
};

// True when the status is ok; otherwise shows its failure through the
// exception display (a cancel has nothing to show) and gives false.
bool Succeeded(const DbStatus& status);

class QtClipboard : public IClipboard {
 public:
  void SetText(const std::string& utf8) override;
  std::string GetText() override;
  // Converts to UTF-16 on the calling thread.
  std::function<void()> PrepareText(std::string utf8) override;
};

// Applies the configured font (name, size, bold, italic; underline and
// strike-out cleared) to the window; children that inherit follow it.
void SetFormFont(QWidget* form);

// Makes the Windows face names of the settings resolve to the Japanese fonts
// installed here.
void InstallFontSubstitutions();

// Loads Qt's own Japanese texts (standard buttons, file and font dialogs)
// and makes Japanese the default locale; false when the translation file is
// missing, and Qt's English texts stay.
bool InstallJapaneseTranslations();

// Connecting to a SQLite session whose database file does not exist asks the
// user (through the prompter) before an empty database is created.
void InstallCreateDatabaseQuestion();

}  // namespace tolvane
