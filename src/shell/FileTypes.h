#pragma once

#include <string>

namespace kelvaro::shell {

inline constexpr const char* kScriptType = "application/x-kelvaro-script";
inline constexpr const char* kPresetType = "application/x-kelvaro-preset";

// True when the desktop already knows the script type, from any package of the shared MIME
// database (the user's or the system's).
bool IsScriptTypeRegistered();

// Registers scripts (*.kvs) and presets (*.kvr) for the user, unless the script type is already
// known: a MIME package with both types, a desktop entry that opens a file with `programPath`,
// and both types made its default. Then the desktop's caches are refreshed when their tools are
// installed. Raises RegistryError for the first file that cannot be written; the steps before it
// stay done.
void RegisterFileTypes(const std::string& programPath);

// The Exec line's program, quoted by the rules of desktop entries when it holds a reserved
// character, so that any path works.
std::string QuoteExecProgram(const std::string& path);

} // namespace kelvaro::shell
