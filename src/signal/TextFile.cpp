/*
 * Loads a file's bytes whole and parses text from a byte view with a cursor. ReadLine and
 * ReadInteger advance the same position, so after a number the next ReadLine returns the remainder
 * of that line, which may be empty.
 */
#include "TextFile.h"

#include "Conversions.h"
#include "Errors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kelvaro {

namespace {

constexpr char kEndOfText = 26; // Ctrl+Z
constexpr std::size_t kIntegerWordLimit = 32;

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

} // namespace

std::vector<char> ReadFileBytes(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw InOutError::ForFile(path, errno);
    }
    std::vector<char> bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            // close may overwrite errno, so the read's error is saved first.
            const int error = errno;
            ::close(fd);
            throw InOutError::FromSystemError(error);
        }
        if (count == 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    ::close(fd);
    return bytes;
}

// The reader keeps a view, so the bytes must outlive it. Without a Ctrl+Z, find gives npos and
// substr keeps everything.
TextReader::TextReader(std::string_view bytes) : text_(bytes.substr(0, bytes.find(kEndOfText))) {}

std::string TextReader::ReadLine() {
    const std::size_t begin = position_;
    while (position_ < text_.size() && !IsLineEnd(text_[position_])) {
        ++position_;
    }
    std::string line(text_.substr(begin, position_ - begin));
    // The increment consumes the line end whichever it is; only after a carriage return is a line
    // feed taken too, so in "a\r\nb" the position moves from 1 to 3.
    if (position_ < text_.size() && text_[position_++] == '\r' && position_ < text_.size() &&
        text_[position_] == '\n') {
        ++position_;
    }
    return line;
}

void TextReader::SkipLine() {
    ReadLine();
}

std::int32_t TextReader::ReadInteger() {
    while (position_ < text_.size() && IsBlankOrControl(text_[position_])) {
        ++position_;
    }
    const std::size_t begin = position_;
    while (position_ < text_.size() && position_ - begin < kIntegerWordLimit &&
           !IsBlankOrControl(text_[position_])) {
        ++position_;
    }
    // Blanks are already skipped, so an empty word means the text has ended.
    if (position_ == begin) {
        return 0;
    }
    const std::string_view word = text_.substr(begin, position_ - begin);
    try {
        return StrictInteger(word);
    } catch (const ConvertError&) {
        // The position already stands past the rejected word.
        throw InOutError::InvalidNumericInput();
    }
}

} // namespace kelvaro
