// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kelvaro::app {

// The program's arguments: the words after its own path, each taken whole and byte for byte, so
// that a name that is no UTF-8 still names its file. The desktop passes a path with blanks as
// one word.
std::vector<std::string> ProgramArguments(int argc, const char* const* argv);

// A script to run: an existing file (not a folder) whose path ends in exactly "kvs".
bool IsScriptFile(const std::string& path);

// A preset file to load into the memory slots: an existing file whose path ends in exactly "kvr".
bool IsPresetFile(const std::string& path);

// What the arguments ask of the program before it opens any window: "--help" or "-h", or
// "--version", as the only argument. Anything else is for the windows.
enum class InformationRequest { None, Help, Version };
InformationRequest InformationRequestOf(const std::vector<std::string>& arguments);

// Prints the usage or the version on `out` and returns the exit status: 0 once it is written,
// else 1 with one line on `err` that gives the system's reason (a full disk, a closed pipe).
int PrintInformation(InformationRequest request, std::FILE* out, std::FILE* err);

// The line on standard error that goes with the "Parameter error" box.
inline constexpr const char* kParameterErrorLine =
    "kelvaro: Parameter error: give one script (.kvs) or preset (.kvr) file at most; see "
    "'kelvaro --help'\n";

} // namespace kelvaro::app
