/*
 * Reads text files line by line or number by number from one growing buffer. ReadLine and
 * ReadInteger move position_ forward and ask HasCharacter before they look at a character; it
 * refills the buffer from the source when the position reaches its end. Text already read stays in
 * the buffer, so saved start indices remain valid across refills.
 */
#include "TextFile.h"

#include "InOutError.h"
#include "base/InputFile.h"
#include "signal/numeric/Conversions.h"
#include "signal/numeric/ValueErrors.h"

#include <utility>

namespace kelvaro {

namespace {

constexpr char kEndOfText = 26; // Ctrl+Z
constexpr std::size_t kIntegerWordLimit = 32;
// What a reader takes from its source at a time: a preset's 24 lines and more.
constexpr std::size_t kSourceChunk = 4096;

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

bool IsBlankOrControl(char c) {
    // The cast keeps bytes of 128 and above, negative where char is signed, from counting as
    // control characters.
    return static_cast<unsigned char>(c) <= 32;
}

} // namespace

std::vector<char> ReadFileBytes(const std::string& path) {
    try {
        const std::string bytes = ReadWholeFile(path);
        return {bytes.begin(), bytes.end()};
    } catch (const FileReadFailure& failure) {
        throw InOutError::ForReadFailure(path, failure);
    }
}

TextReader::TextReader(std::string_view bytes)
    : text_(bytes.substr(0, bytes.find(kEndOfText))), ended_(true) {}

TextReader::TextReader(Source source) : source_(std::move(source)) {}

bool TextReader::HasCharacter() {
    // Loops because a chunk may be short. A chunk that starts with Ctrl+Z adds nothing but sets
    // ended_, which also stops further calls to the source.
    while (position_ >= text_.size() && !ended_) {
        char buffer[kSourceChunk];
        const std::size_t count = source_(buffer, sizeof buffer);
        const std::string_view chunk(buffer, count);
        const std::size_t endOfText = chunk.find(kEndOfText);
        text_.append(chunk.substr(0, endOfText));
        ended_ = count == 0 || endOfText != std::string_view::npos;
    }
    return position_ < text_.size();
}

std::string TextReader::ReadLine() {
    const std::size_t begin = position_;
    while (HasCharacter() && !IsLineEnd(text_[position_])) {
        ++position_;
    }
    std::string line = text_.substr(begin, position_ - begin);
    // The increment consumes the line end whichever character it is. After a carriage return,
    // HasCharacter may fetch the next chunk, so a CR LF pair split between two chunks still counts
    // as one line end.
    if (HasCharacter() && text_[position_++] == '\r' && HasCharacter() &&
        text_[position_] == '\n') {
        ++position_;
    }
    return line;
}

void TextReader::SkipLine() {
    ReadLine();
}

std::int32_t TextReader::ReadInteger() {
    while (HasCharacter() && IsBlankOrControl(text_[position_])) {
        ++position_;
    }
    const std::size_t begin = position_;
    while (position_ - begin < kIntegerWordLimit && HasCharacter() &&
           !IsBlankOrControl(text_[position_])) {
        ++position_;
    }
    if (position_ == begin) {
        return 0;
    }
    // The view is taken after the last HasCharacter call, because a refill may move the buffer's
    // storage.
    const std::string_view word = std::string_view(text_).substr(begin, position_ - begin);
    try {
        return StrictInteger(word);
    } catch (const ConvertError&) {
        throw InOutError::InvalidNumericInput();
    }
}

} // namespace kelvaro
