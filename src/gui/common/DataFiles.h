#pragma once
// Files the program reads from where it is installed, or from the build
// folder when it runs from there: the HTML help and the application icon.
#include <QIcon>
#include <QString>
#include <QStringList>

namespace tolvane {

// The folders, in order, where the help is looked for when the executable
// is in `programDir`: programDir/../share/tolvane/help (an installed tree,
// wherever its prefix), the help in the sources (the build folder), the
// help under the configured install prefix.
QStringList HelpSearchDirs(const QString& programDir);

// The first of HelpSearchDirs that holds index.html; empty when none does.
QString HelpDirFor(const QString& programDir);

// HelpSearchDirs and HelpDirFor for the running executable's folder.
QStringList HelpSearchDirs();
QString HelpDir();

// The program's icon in every size that is found, or a null icon.
QIcon ApplicationIcon();

}  // namespace tolvane
