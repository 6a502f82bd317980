// SPDX-License-Identifier: GPL-3.0-or-later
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
    Reset,      // there, but it could not be opened: show kSettingsResetMessage
};

inline constexpr const char* kSettingsResetMessage =
    "Error reading Registry values! Using default settings";

// Opens the settings folder if it exists. When the entry exists but cannot be opened as a folder
// for another reason than permissions, the defaults are used (Reset), and what is there is
// removed only where that loses nothing: a file or a link (broken, looping, or to a file) in the
// folder's place goes, never what a link leads to; a folder that cannot be opened goes only when
// it is empty; and after an error of the moment (EMFILE, ENFILE, ENOMEM, EIO, EINTR) nothing is
// removed at all.
SettingsKeyOpening OpenSettingsKey();

// Creates the settings folder if it is missing; every failure is ignored.
void CreateSettingsKey();

} // namespace kelvaro::shell
