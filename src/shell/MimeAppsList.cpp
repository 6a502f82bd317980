// SPDX-License-Identifier: GPL-3.0-or-later
#include "MimeAppsList.h"

#include <algorithm>

namespace kelvaro::shell {

namespace {

constexpr const char* kDefaultsGroup = "[Default Applications]";

struct Line {
    std::string text; // without its line end
    std::string end;  // "\n", "\r\n", or empty for a last line without one
};

std::vector<Line> SplitLines(const std::string& list) {
    std::vector<Line> lines;
    // Text that ends in a newline gives no extra empty line, so joining the lines restores the
    // input: "a\r\nb" becomes "a" with "\r\n" and "b" with no end.
    for (std::size_t begin = 0; begin < list.size();) {
        const std::size_t newline = list.find('\n', begin);
        if (newline == std::string::npos) {
            lines.push_back({list.substr(begin), ""});
            break;
        }
        // The first test keeps the index from going below zero when the text starts with a
        // newline.
        const bool crlf = newline > begin && list[newline - 1] == '\r';
        const std::size_t textEnd = crlf ? newline - 1 : newline;
        lines.push_back({list.substr(begin, textEnd - begin), crlf ? "\r\n" : "\n"});
        begin = newline + 1;
    }
    return lines;
}

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    const std::size_t last = text.find_last_not_of(" \t");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

bool IsGroupHeader(const Line& line) {
    return Trimmed(line.text).starts_with('[');
}

// The key of an entry line ("key=value", blanks around the '=' allowed), or empty.
std::string KeyOf(const Line& line) {
    const std::string text = Trimmed(line.text);
    const std::size_t equals = text.find('=');
    return text.empty() || text[0] == '#' || equals == std::string::npos
               ? ""
               : Trimmed(text.substr(0, equals));
}

} // namespace

std::string WithDefaultApplication(const std::string& list, const std::vector<std::string>& types,
                                   const std::string& entry) {
    std::vector<Line> lines = SplitLines(list);
    // The first line decides the line end of added lines; an empty list gets LF.
    const std::string newline = !lines.empty() && lines[0].end == "\r\n" ? "\r\n" : "\n";
    std::vector<std::string> missing = types;
    std::size_t insertAt = std::string::npos; // after the first defaults group's last entry
    bool inDefaults = false;
    bool inFirstDefaults = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Line& line = lines[i];
        if (IsGroupHeader(line)) {
            inDefaults = Trimmed(line.text) == kDefaultsGroup;
            // An unset insertAt also means that no defaults group was seen yet. Later groups of
            // the same name still get their values replaced, but do not move the insertion point.
            inFirstDefaults = inDefaults && insertAt == std::string::npos;
            if (inFirstDefaults) {
                insertAt = i + 1;
            }
            continue;
        }
        const std::string key = KeyOf(line);
        if (!inDefaults || key.empty()) {
            continue;
        }
        // Only entries move the point, so blank lines and comments that close the group stay below
        // the added lines.
        if (inFirstDefaults) {
            insertAt = i + 1;
        }
        if (std::find(types.begin(), types.end(), key) != types.end()) {
            const std::size_t equals = line.text.find('=');
            // Keeps the key and the blanks around '=': for "a/b = old" the value starts at 6, so
            // "a/b = " stays and the rest gives way to the entry. With no value after '=', the
            // search finds nothing and the entry goes at the end of the line.
            const std::size_t value = line.text.find_first_not_of(" \t", equals + 1);
            line.text = line.text.substr(0, std::min(value, line.text.size())) + entry;
            std::erase(missing, key);
        }
    }
    std::vector<Line> added;
    if (insertAt == std::string::npos) {
        added.push_back({kDefaultsGroup, newline});
        insertAt = lines.size();
    }
    for (const std::string& type : missing) {
        added.push_back({type + "=" + entry, newline});
    }
    // A last line without a line end would otherwise run into the first added line.
    if (!added.empty() && insertAt > 0 && lines[insertAt - 1].end.empty()) {
        lines[insertAt - 1].end = newline;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), added.begin(), added.end());
    std::string out;
    for (const Line& line : lines) {
        out += line.text + line.end;
    }
    return out;
}

} // namespace kelvaro::shell
