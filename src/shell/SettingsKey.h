#pragma once

#include <string>

namespace kelvaro::shell {

// The per-user settings key: on this desktop the folder KVR in the configuration home. Nothing
// is stored in it; it only exists.
std::string SettingsFolder();

enum class SettingsKeyOpening {
    Missing,    // no settings yet: nothing happens
    Opened,     // opened and closed again
    Unreadable, // there, but the user may not read it: passed over
    Reset,      // there, but no folder that could be opened: removed; show kSettingsResetMessage
};

inline constexpr const char* kSettingsResetMessage =
    "Error reading Registry values! Using default settings";

// Opens the settings folder if it exists. When the entry exists but cannot be opened as a folder
// for another reason than permissions (a file or a broken link in its place, a damaged folder),
// it is removed: only that entry and what is inside it, never following a symbolic link.
SettingsKeyOpening OpenSettingsKey();

// Creates the settings folder if it is missing; every failure is ignored.
void CreateSettingsKey();

} // namespace kelvaro::shell
