#pragma once
// Where the program keeps its files.
//   Resource folder: $PROGRAMDATA/Sorvane/ when PROGRAMDATA is set; otherwise the
//   build tree's "resources/" beside the executable when present; otherwise
//   <prefix>/share/sorvane/.
//   User folder: $APPDATA/Sorvane/ when APPDATA is set; otherwise
//   $XDG_CONFIG_HOME/sorvane/ (default ~/.config/sorvane/).
//   User data folder (the user's own instruments, their icons and catalog):
//   $XDG_DATA_HOME/sorvane/ (default ~/.local/share/sorvane/).
// All of them end with a slash.

#include <string>

namespace sorvane {

struct Folders {
  std::string resource;
  std::string user;
  std::string userData;  // empty: the run has no user data folder (tests)
};

// The user data folder; not created here.
std::string userDataFolder();

// `exeDir` is the folder of the running executable (empty when unknown).
Folders computeFolders(const std::string& exeDir);

// Creates the user folder (and its parents) when missing. Returns false when it
// could not be created; the caller carries on with whatever it has.
bool ensureFolder(const std::string& path);

// Folder of the running executable, with a trailing slash; empty when unknown.
std::string executableDir();

}  // namespace sorvane
