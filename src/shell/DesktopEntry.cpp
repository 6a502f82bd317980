// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopEntry.h"

#include "FileTypes.h"

#include <cstddef>
#include <cstdint>

namespace kelvaro::shell {

namespace {

// True for well-formed UTF-8: shortest forms only, no surrogates, nothing beyond U+10FFFF.
bool IsUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        const std::size_t length = lead < 0x80   ? 1
                                   : lead < 0xc2 ? 0
                                   : lead < 0xe0 ? 2
                                   : lead < 0xf0 ? 3
                                   : lead < 0xf5 ? 4
                                                 : 0;
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        std::uint32_t code = length == 1 ? lead : lead & (0x7fu >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if ((next & 0xc0) != 0x80) {
                return false;
            }
            code = code << 6 | (next & 0x3f);
        }
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) {
            return false;
        }
        i += length;
    }
    return true;
}

// Tab, newline and carriage return have escapes in the entry's strings; no other control
// character may appear in them. A '%' would be written "%%", but the desktop's launchers (GLib's,
// measured with gio launch) look for the program before they undo that, and so refuse the entry.
bool HasInexpressibleCharacter(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7f || c == '%') {
            return true;
        }
    }
    return false;
}

// The escape of `c` in a string value of the entry, or `c` itself.
std::string StringEscape(char c) {
    switch (c) {
    case '\t':
        return "\\t";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\\':
        return "\\\\";
    default:
        return std::string(1, c);
    }
}

} // namespace

ProgramPathError::ProgramPathError(const std::string& path)
    : Error(
          "The file types are not registered: a desktop entry cannot start the program from \"" +
          path +
          "\". Move it to a folder whose name is UTF-8 text without control characters or \"%\".") {
}

std::string QuoteExecProgram(const std::string& path) {
    if (path.empty() || !IsUtf8(path) || HasInexpressibleCharacter(path)) {
        throw ProgramPathError(path);
    }
    // Quoted only when it holds a reserved character: the simple parsers of some desktops'
    // openers take a plain path but no quotes.
    const bool quoted = path.find_first_of(" \t\n\r\"'\\><~|&;$*?#()`") != std::string::npos;
    std::string exec = quoted ? "\"" : "";
    for (const char c : path) {
        if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) {
            // Escaped with a backslash for the quoting, and that backslash for the string value.
            exec += "\\\\" + StringEscape(c);
        } else {
            exec += StringEscape(c);
        }
    }
    return quoted ? exec + "\"" : exec;
}

std::string DesktopEntryText(const std::string& programPath) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Kelvaro\n"
           "Comment=Audio signal generator\n"
           "Keywords=tone;sweep;signal;generator;frequency;sine;\n"
           "Exec=" +
           QuoteExecProgram(programPath) +
           " %f\n"
           "Icon=kelvaro\n"
           "Terminal=false\n"
           "Categories=AudioVideo;Audio;\n"
           "MimeType=" +
           kScriptType + ";" + kPresetType + ";\n";
}

} // namespace kelvaro::shell
