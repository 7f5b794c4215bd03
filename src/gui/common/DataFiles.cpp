/*
 * Finds the help folder and the application icon by probing candidate folders in a fixed order.
 * First comes a folder relative to the executable's folder, then folders given by build-time
 * macros when those are defined. The first candidate that holds the wanted file wins.
 */
#include "common/DataFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "settings/Fpath.h"

namespace tolvane {
namespace {

QString ProgramDir() { return QFile::decodeName(GetProgramDir().c_str()); }

QString Clean(const QString& path) { return QDir::cleanPath(path); }

}  // namespace

QStringList HelpSearchDirs(const QString& programDir) {
  // cleanPath folds "/opt/t/bin/../share/tolvane/help" into "/opt/t/share/tolvane/help". This lets
  // removeDuplicates match it against the same folder under the install prefix.
  QStringList dirs{Clean(programDir + QStringLiteral("/../share/tolvane/help"))};
#ifdef TOLVANE_HELP_SOURCE_DIR
  dirs << Clean(QStringLiteral(TOLVANE_HELP_SOURCE_DIR));
#endif
#ifdef TOLVANE_INSTALL_DATADIR
  dirs << Clean(QStringLiteral(TOLVANE_INSTALL_DATADIR "/tolvane/help"));
#endif
  dirs.removeDuplicates();
  return dirs;
}

QString HelpDirFor(const QString& programDir) {
  for (const QString& dir : HelpSearchDirs(programDir))
    if (QFileInfo(dir + QStringLiteral("/index.html")).isFile()) return dir;
  return {};
}

QStringList HelpSearchDirs() { return HelpSearchDirs(ProgramDir()); }

QString HelpDir() { return HelpDirFor(ProgramDir()); }

QIcon ApplicationIcon() {
  QStringList themes{Clean(ProgramDir() + QStringLiteral("/../share/icons/hicolor"))};
#ifdef TOLVANE_ICON_BUILD_DIR
  themes << QStringLiteral(TOLVANE_ICON_BUILD_DIR "/hicolor");
#endif
#ifdef TOLVANE_INSTALL_DATADIR
  themes << QStringLiteral(TOLVANE_INSTALL_DATADIR "/icons/hicolor");
#endif
  for (const QString& theme : themes) {
    QIcon icon;
    // Sizes without a file are skipped, so the icon may hold only some of these sizes.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
      const QString file = QStringLiteral("%1/%2x%2/apps/tolvane.png").arg(theme).arg(size);
      if (QFileInfo(file).isFile()) icon.addFile(file, QSize(size, size));
    }
    // The first theme that gives any size wins; later themes are never mixed in.
    if (!icon.isNull()) return icon;
  }
  return {};
}

}  // namespace tolvane
