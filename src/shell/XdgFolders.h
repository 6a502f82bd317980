// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace kelvaro::shell {

// The base folders of the freedesktop conventions, from the environment with their defaults.
std::string ConfigHome();               // $XDG_CONFIG_HOME, else ~/.config
std::string DataHome();                 // $XDG_DATA_HOME, else ~/.local/share
std::vector<std::string> DataFolders(); // $XDG_DATA_DIRS, else /usr/local/share:/usr/share

// Creates `path` and its missing parents; true when it exists as a folder afterwards.
bool MakeFolders(const std::string& path);

} // namespace kelvaro::shell
