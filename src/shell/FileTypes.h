// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kelvaro::shell {

inline constexpr const char* kScriptType = "application/x-kelvaro-script";
inline constexpr const char* kPresetType = "application/x-kelvaro-preset";

// True when the desktop already maps *.kvs to a type: the shared MIME database of a data folder
// (the user's or one of the system's) does so in its cache or globs files.
bool IsScriptTypeRegistered();

// Registers scripts (*.kvs) and presets (*.kvr) for the user, unless the script type is already
// known: a MIME package with both types (globs that match the lower-case endings only, as the
// program takes no other), a desktop entry that opens a file with `programPath`, and both types
// made its default, each file written only when its text differs. Then
// update-mime-database builds the user's MIME database, which is what makes the type known, and
// update-desktop-database refreshes the menu's cache; a tool that is not installed is passed
// over. So a registration that stops half-way is tried again at the next start.
// With the type known, only two of the user's files are touched, where they exist: a MIME
// package whose text differs (an earlier version's) is rewritten and the database rebuilt; a
// desktop entry whose Exec starts another program is rewritten for `programPath`, or removed
// when a system data folder holds an entry of the same id (the installed program's), then
// update-desktop-database runs. So the files open with the program that started last, and an
// installed program is not hidden by an old build.
// Raises ProgramPathError before writing anything when the path cannot be put in a desktop
// entry; RegistryError for the first file that cannot be read or written, or a MIME database
// that cannot be built. The steps before it stay done.
void RegisterFileTypes(const std::string& programPath);

// The running program's own file, byte for byte as the system names it.
std::string ProgramFilePath();

} // namespace kelvaro::shell
