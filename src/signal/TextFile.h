#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro {

// The whole content of a file, as bytes. Raises InOutError.
std::vector<char> ReadFileBytes(const std::string& path);

// Reads the program's text files (presets and scripts) by their rules:
// - a line ends at a carriage return, a carriage return and line feed, or a line feed alone;
// - the input ends at the end of the bytes or at the first Ctrl+Z;
// - past the end, a line reads as empty and skipping a line does nothing.
// Texts are 8-bit and kept byte for byte.
class TextReader {
public:
    explicit TextReader(std::string_view bytes);

    std::string ReadLine();
    void SkipLine();
    // Skips every character of code 32 or less (empty lines too), then converts the word of up
    // to 32 characters that follows: a sign and decimal digits, or "$" and hexadecimal digits.
    // 0 at the end of the input. Raises InOutError "Invalid numeric input". The rest of the
    // line stays to be skipped.
    std::int32_t ReadInteger();
    bool AtEnd() const { return position_ >= text_.size(); }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

} // namespace kelvaro
