// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Error.h"

#include <string>

namespace kelvaro::shell {

// A program path that a desktop entry cannot hold: bytes that are not UTF-8, a control character
// for which the entry's strings have no escape, or a '%'.
class ProgramPathError : public Error {
public:
    explicit ProgramPathError(const std::string& path);
};

// The user's desktop entry of the program: the installed entry's texts, with an Exec that starts
// the program at `programPath` on the file it is given.
std::string DesktopEntryText(const std::string& programPath);

// The Exec line's program: quoted by the rules of desktop entries when it holds a reserved
// character, then escaped for the entry's string values (tab, newline and carriage return as
// \t, \n, \r), so that the desktop starts exactly `path`. Raises ProgramPathError for a path
// that cannot be expressed.
std::string QuoteExecProgram(const std::string& path);

} // namespace kelvaro::shell
