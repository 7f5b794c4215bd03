#pragma once
#include <string>
#include <vector>

namespace tolvane {

// The folder that holds tolvane.ini and SQLHistory.Dat, without a trailing
// separator:
//  1. $TOLVANE_HOME when it is set and not empty;
//  2. the folder of the running executable, when the user may write there
//     and the program is not installed (see IsInstalledProgramDir);
//  3. otherwise the user's configuration folder (see UserConfigDir), made
//     on first use with mode 0700 and an empty history in it.
// An installed program's folder (/usr/bin) is not the user's to write, and
// root running the installed program must not litter it with password files.
std::string GetExeDir();

// True when the executable runs from an installed tree: its folder has
// share/tolvane beside it (PREFIX/bin and PREFIX/share/tolvane).
bool IsInstalledProgramDir(const std::string& programDir);

// The folder of the running executable itself, whatever TOLVANE_HOME says.
std::string GetProgramDir();

// Where a module the programs load at run time (a connection route, the
// Calc link) is looked for, in order: beside the program (the build tree),
// then in lib/tolvane beside the program's bin folder (an installed tree).
std::vector<std::string> ModuleCandidates(const std::string& programDir, const std::string& file);

// $XDG_CONFIG_HOME/tolvane, or ~/.config/tolvane when XDG_CONFIG_HOME is
// unset, empty or not absolute (as the XDG base directory rules say).
std::string UserConfigDir();

// The decision of GetExeDir for a given executable folder, with the
// folder's writability given by the caller. Makes the configuration folder
// when it chooses it.
std::string SettingsDirFor(const std::string& programDir, bool programDirWritable);

// The path with `suffix` put between the file name's stem and its extension
// (the extension runs from the last "." of the file name, dot included).
std::string AddFileNameSuffix(const std::string& path, const std::string& suffix);

// GetExeDir, the separator, then the name.
std::string ExeDirFile(const std::string& name);

}  // namespace tolvane
