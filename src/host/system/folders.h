#pragma once
// The user's folders on this machine (XDG base directories).

#include <string>

namespace host {

// "$XDG_DATA_HOME/gelvaro/" (default "~/.local/share/gelvaro/"): the user folder.
std::string userDataFolder();
// "$XDG_CONFIG_HOME/gelvaro/" (default "~/.config/gelvaro/"): settings.
std::string userConfigFolder();
// "$XDG_RUNTIME_DIR/" when set, else the config folder: lock files.
std::string runtimeFolder();
// The process's current directory, ending in '/'.
std::string currentFolder();
// Creates a folder and its parents; true when it exists afterwards.
bool makeFolders(const std::string& path);

}  // namespace host
