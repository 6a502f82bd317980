// SPDX-License-Identifier: GPL-3.0-or-later
// The script reader on any bytes: lines as the runner reads them, split into the words of a
// run's Tokens, with the integer conversion of every word. Checks that the words give the line
// back where the line fits the six positions, and that reading ends.
#include "signal/Errors.h"
#include "signal/formats/ScriptLine.h"
#include "signal/formats/TextFile.h"
#include "signal/numeric/Conversions.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void Fail(const char* what) {
    std::fputs(what, stderr);
    std::fputc('\n', stderr);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelvaro::TextReader reader({reinterpret_cast<const char*>(data), size});
    kelvaro::Tokens tokens;
    // Every line takes at least one byte, so there are never more lines than bytes.
    std::size_t lines = 0;
    do {
        const std::string line = reader.ReadLine().value_or("");
        if (++lines > size + 1) {
            Fail("the reader does not advance");
        }
        if (line.find_first_of("\r\n\x1A") != std::string::npos) {
            Fail("a line holds a line end or Ctrl+Z");
        }
        kelvaro::SplitScriptLine(line, tokens);
        const auto blanks = static_cast<std::size_t>(std::count(line.begin(), line.end(), ' '));
        if (blanks < tokens.size()) {
            std::string joined = tokens[0];
            for (std::size_t i = 1; i <= blanks; ++i) {
                joined += ' ';
                joined += tokens[i];
            }
            if (joined != line) {
                Fail("the words do not give the line back");
            }
        }
        for (const std::string& word : tokens) {
            try {
                kelvaro::StrictInteger(word);
            } catch (const kelvaro::ConvertError&) {
            }
        }
    } while (!reader.AtEnd());
    return 0;
}
