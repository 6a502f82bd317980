// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextFile.h"

#include "InOutError.h"
#include "base/InputFile.h"
#include "signal/numeric/Conversions.h"
#include "signal/numeric/ValueErrors.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace kelvaro {

namespace {

// Reads text through a window, text_, that HasCharacter refills once position_ reaches its end;
// call it before looking at a character. Take keeps column_, which PassLine and ReadInteger hold
// against the line bound. When PassLine gives up on a long line it sets inLongLine_, and the next
// public call first moves past that line through LeaveLongLine.
constexpr char kEndOfText = 26; // Ctrl+Z
constexpr std::size_t kIntegerWordLimit = 32;
// What a reader takes from its source at a time: a preset's 24 lines and more.
constexpr std::size_t kSourceChunk = 4096;

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

} // namespace

// Without a Ctrl+Z, find gives npos and substr keeps everything. Starting as ended means the empty
// source_ is never called.
TextReader::TextReader(std::string_view bytes)
    : text_(bytes.substr(0, bytes.find(kEndOfText))), ended_(true) {}

TextReader::TextReader(Source source) : source_(std::move(source)) {}

bool TextReader::HasCharacter() {
    while (position_ >= text_.size() && !ended_) {
        text_.resize(kSourceChunk);
        text_.resize(source_(text_.data(), text_.size()));
        position_ = 0;
        const std::size_t endOfText = text_.find(kEndOfText);
        // An empty read or a Ctrl+Z ends the input for good. A chunk that begins with Ctrl+Z is
        // cut to nothing, and ended_ then stops the loop.
        ended_ = text_.empty() || endOfText != std::string::npos;
        text_.resize(std::min(endOfText, text_.size()));
    }
    return position_ < text_.size();
}

char TextReader::Take() {
    const char c = text_[position_++];
    column_ = IsLineEnd(c) ? 0 : column_ + 1;
    return c;
}

bool TextReader::PassLine(std::string* into) {
    LeaveLongLine();
    while (HasCharacter() && !IsLineEnd(text_[position_])) {
        // Tested before taking the character, so a line of exactly 4096 bytes passes and the
        // 4097th byte is refused.
        if (column_ >= kLongestTextLine) {
            inLongLine_ = true;
            return false;
        }
        const char c = Take();
        if (into) {
            *into += c;
        }
    }
    // The second HasCharacter matters when CR is the last byte of a chunk and its LF opens the
    // next one.
    if (HasCharacter() && Take() == '\r' && HasCharacter() && text_[position_] == '\n') {
        Take();
    }
    return true;
}

void TextReader::LeaveLongLine() {
    // The flag is cleared first because PassLine below calls this method again, which would
    // otherwise never end.
    if (!std::exchange(inLongLine_, false)) {
        return;
    }
    // Chunk by chunk: the line may be gigabytes long.
    while (HasCharacter()) {
        const std::size_t end = text_.find_first_of("\r\n", position_);
        position_ = std::min(end, text_.size());
        if (end != std::string::npos) {
            break;
        }
    }
    // Only a line end or the end of the input is left here; taking the line end also sets column_
    // back to 0.
    PassLine(nullptr);
}

std::optional<std::string> TextReader::ReadLine() {
    std::string line;
    if (!PassLine(&line)) {
        return std::nullopt;
    }
    return line;
}

bool TextReader::SkipLine() {
    return PassLine(nullptr);
}

std::int32_t TextReader::ReadInteger() {
    LeaveLongLine();
    while (HasCharacter() && IsBlankOrControl(text_[position_])) {
        Take();
        if (column_ > kLongestTextLine) {
            throw InOutError::InvalidNumericInput();
        }
    }
    std::string word;
    while (word.size() < kIntegerWordLimit && HasCharacter() &&
           !IsBlankOrControl(text_[position_])) {
        word += Take();
    }
    // Blanks were all skipped, so an empty word means the end of the input.
    if (word.empty()) {
        return 0;
    }
    if (column_ > kLongestTextLine) {
        throw InOutError::InvalidNumericInput();
    }
    try {
        return StrictInteger(word);
    } catch (const ConvertError&) {
        throw InOutError::InvalidNumericInput();
    }
}

bool TextReader::AtEnd() {
    LeaveLongLine();
    return !HasCharacter();
}

TextReader OpenTextFile(const std::string& path) {
    try {
        auto file = std::make_shared<InputFile>(path);
        // std::function needs a copyable callable, so copies share the open file. The inner catch
        // serves reads made after OpenTextFile has returned, the outer one the opening.
        return TextReader([file, path](char* into, std::size_t size) {
            try {
                return file->Read(into, size);
            } catch (const FileReadFailure& failure) {
                throw InOutError::ForReadFailure(path, failure);
            }
        });
    } catch (const FileReadFailure& failure) {
        throw InOutError::ForReadFailure(path, failure);
    }
}

} // namespace kelvaro
