// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScriptLine.h"

namespace kelvaro {

// Works in one pass: "a  b" fills position 0, empties 1 and fills 2. Past the table the position
// still counts, but nothing is stored.
void SplitScriptLine(std::string_view line, Tokens& tokens) {
    std::size_t position = 0;
    tokens[0].clear();
    for (const char c : line) {
        if (c == ' ') {
            if (++position < tokens.size()) {
                tokens[position].clear();
            }
        } else if (position < tokens.size()) {
            tokens[position] += c;
        }
    }
}

} // namespace kelvaro
