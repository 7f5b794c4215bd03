#include "app/Application.h"

#include "common/DataFiles.h"
#include "common/Icons.h"
#include "common/QtPlatform.h"
#include "common/Services.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"

namespace tolvane {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  // Only the name: a display name set here would be appended by the window
  // system to every caption (" — tolvane"), and captions are exactly ours.
  setApplicationName(QStringLiteral("tolvane"));
  // The desktop entry and the icon the desktop shows for the windows.
  setDesktopFileName(QStringLiteral("org.tolvane.tolvane"));
  setWindowIcon(ApplicationIcon());
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowException(e.what());
  } catch (...) {
    ShowException(std::string("予期しないエラーが発生しました。"));
  }
  return false;
}

void InstallGuiPlatform() {
  InstallQtServices();
  InstallIconTheme();
  InstallFontSubstitutions();
  InstallJapaneseTranslations();
  InstallCreateDatabaseQuestion();
}

}  // namespace tolvane
