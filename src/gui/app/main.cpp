// tolvane: the SQL execution tool.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/Application.h"
#include "app/Ufrmeditor.h"
#include "common/DataFiles.h"
#include "platform/BackgroundWork.h"
#include "platform/ProcessSafety.h"

#ifndef TOLVANE_VERSION
#define TOLVANE_VERSION "0.0.0"
#endif

namespace {

void PrintHelp() {
  const QString help = tolvane::HelpDir();
  std::printf(
      "usage: tolvane [FILE]\n"
      "       tolvane -- FILE\n"
      "       tolvane --help | --version\n"
      "\n"
      "Opens the SQL editor window; FILE (Shift-JIS or EUC-JP) is loaded into the\n"
      "editor. Press F5 to run the editor's SQL, F1 for the manual of the window\n"
      "that has the focus. \"--\" ends the options: the next argument is a file\n"
      "name even when it starts with \"-\". Qt's standard options (-platform,\n"
      "-style, ...) are accepted as well.\n"
      "\n"
      "  --help      show this text and exit\n"
      "  --version   show the version and exit\n"
      "\n"
      "Settings and history (tolvane.ini, SQLHistory.Dat) are kept in $TOLVANE_HOME,\n"
      "or beside the program when its folder is writable and it is not installed,\n"
      "or else in $XDG_CONFIG_HOME/tolvane (default ~/.config/tolvane).\n"
      "Manual: %s\n"
      "See also tolvane-cli --help and man tolvane.\n",
      help.isEmpty() ? "(not found)" : (help + QStringLiteral("/index.html")).toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
  tolvane::KeepOutOfCoreDumps();
  // The conventional options are answered before any window system is
  // needed, so that they work without a display.
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("tolvane %s\n", TOLVANE_VERSION);
    return 0;
  }
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintHelp();
    return 0;
  }
  tolvane::Application app(argc, argv);
  tolvane::InstallGuiPlatform();
  // The first argument, untrimmed, names a file to load; after "--" the one
  // that follows it does.
  int first = argc > 1 && std::strcmp(argv[1], "--") == 0 ? 2 : 1;
  QString argument = argc > first ? QString::fromLocal8Bit(argv[first]) : QString();
  auto* editor = new tolvane::TfrmEditor(argument);
  editor->setAttribute(Qt::WA_DeleteOnClose);
  editor->show();
  const int rc = app.exec();
  // A connect the user stopped waiting for may still be ending on its own
  // thread (an ODBC connect runs to its login timeout). Everything is saved
  // by now: past a short wait the program ends without running the
  // libraries' exit code under that thread.
  if (!tolvane::WaitForLetGoWork(std::chrono::seconds(3))) {
    std::fflush(nullptr);
    std::_Exit(rc);
  }
  return rc;
}
