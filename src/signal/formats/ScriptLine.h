// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kelvaro {

// The words of a script line: position 0 the command, 1 to 5 its arguments. A run keeps one
// table; each line fills it from the start, and positions the line does not reach keep the
// words of earlier lines.
using Tokens = std::array<std::string, 6>;

// Each blank (code 32 only) moves on to the next position and empties it, so two blanks give an
// empty word and a leading blank an empty command. Words beyond the sixth position are ignored.
void SplitScriptLine(std::string_view line, Tokens& tokens);

} // namespace kelvaro
