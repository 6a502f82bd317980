#pragma once

#include <string>
#include <vector>

namespace kelvaro::app {

// The program's arguments: the words after its own path, each taken whole. The desktop passes a
// path with blanks as one word.
std::vector<std::string> ProgramArguments(int argc, const char* const* argv);

// A script to run: an existing file (not a folder) whose path ends in exactly "kvs".
bool IsScriptFile(const std::string& path);

// A preset file to load into the memory slots: an existing file whose path ends in exactly "kvr".
bool IsPresetFile(const std::string& path);

} // namespace kelvaro::app
