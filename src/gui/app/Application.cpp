#include "app/Application.h"

#include "common/Icons.h"
#include "common/QtPlatform.h"
#include "common/Services.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"

namespace tolvane {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("tolvane"));
  setApplicationDisplayName(QStringLiteral("tolvane"));
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowException(e.what());
  } catch (...) {
    ShowException(J("予期しないエラーが発生しました。"));
  }
  return false;
}

void InstallGuiPlatform() {
  InstallQtServices();
  InstallIconTheme();
  InstallFontSubstitutions();
  InstallCreateDatabaseQuestion();
}

}  // namespace tolvane
