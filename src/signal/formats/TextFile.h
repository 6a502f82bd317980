// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaro {

// The longest line of the program's text files, in bytes without its line end. A preset line
// holds one short number or control text, a script line a command and five such words; no file
// the program is meant to read comes near it. What a longer line would hold (a field of
// hundreds of megabytes) is never kept: it is refused, at once, before the rest of it is read.
inline constexpr std::size_t kLongestTextLine = 4096;

// Reads the program's text files (presets and scripts) by their rules:
// - a line ends at a carriage return, a carriage return and line feed, or a line feed alone;
// - the input ends at the end of the bytes or at the first Ctrl+Z;
// - past the end, a line reads as empty and skipping a line does nothing;
// - a line longer than kLongestTextLine is read no further than the bound: the reader reports
//   it, and the next read goes on after its end.
// Texts are 8-bit and kept byte for byte. A reader of a source holds one chunk of it and the
// line being read, never more, whatever the size of the file.
class TextReader {
public:
    // Puts up to `size` more bytes into `into` and says how many; 0 at the end of the input.
    using Source = std::function<std::size_t(char* into, std::size_t size)>;

    explicit TextReader(std::string_view bytes);
    // Reads from `source` only as far as the reading has come.
    explicit TextReader(Source source);

    // The next line; nothing for a line longer than the bound.
    std::optional<std::string> ReadLine();
    // Skips the rest of the line; false when the line is longer than the bound.
    bool SkipLine();
    // Skips every character of code 32 or less (empty lines too), then converts the word of up
    // to 32 characters that follows: a sign and decimal digits, or "$" and hexadecimal digits.
    // 0 at the end of the input. Raises InOutError "Invalid numeric input" for a word that does
    // not convert, and for blanks that make their line longer than the bound. The rest of the
    // line stays to be skipped.
    std::int32_t ReadInteger();
    bool AtEnd();

private:
    // Whether a character lies at the position, taking more from the source when needed.
    bool HasCharacter();
    // The character at the position, which is passed, counted in its line.
    char Take();
    // Passes the rest of the line and its end, appending it to `into` unless that is null; false,
    // with the line left part-way, when it is longer than the bound.
    bool PassLine(std::string* into);
    // Finishes a line found too long, so that reading goes on at the next one.
    void LeaveLongLine();

    std::string text_; // the bytes given, or the source's latest chunk
    std::size_t position_ = 0;
    std::size_t column_ = 0; // the bytes of the current line passed so far
    Source source_;
    bool ended_ = false;      // nothing more comes: the source is done or a Ctrl+Z was read
    bool inLongLine_ = false; // a line longer than the bound was left part-way
};

// A reader of the text file at `path`, which stays open as long as the reader (or a copy of its
// source) lives and is read only as far as the reading comes. Raises InOutError, also from the
// reader's calls when reading fails part-way.
TextReader OpenTextFile(const std::string& path);

} // namespace kelvaro
