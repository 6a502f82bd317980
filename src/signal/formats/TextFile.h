#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro {

// The whole content of a regular file, as bytes, as InputFile reads it. Raises InOutError.
std::vector<char> ReadFileBytes(const std::string& path);

// Reads the program's text files (presets and scripts) by their rules:
// - a line ends at a carriage return, a carriage return and line feed, or a line feed alone;
// - the input ends at the end of the bytes or at the first Ctrl+Z;
// - past the end, a line reads as empty and skipping a line does nothing.
// Texts are 8-bit and kept byte for byte.
class TextReader {
public:
    // Puts up to `size` more bytes into `into` and says how many; 0 at the end of the input.
    using Source = std::function<std::size_t(char* into, std::size_t size)>;

    explicit TextReader(std::string_view bytes);
    // Reads from `source` only as far as the reading has come, so that a long file costs no
    // more than the lines read from it.
    explicit TextReader(Source source);

    std::string ReadLine();
    void SkipLine();
    // Skips every character of code 32 or less (empty lines too), then converts the word of up
    // to 32 characters that follows: a sign and decimal digits, or "$" and hexadecimal digits.
    // 0 at the end of the input. Raises InOutError "Invalid numeric input". The rest of the
    // line stays to be skipped.
    std::int32_t ReadInteger();
    bool AtEnd() { return !HasCharacter(); }

private:
    // Whether a character lies at the position, taking more from the source when needed.
    bool HasCharacter();

    std::string text_;
    std::size_t position_ = 0;
    Source source_;
    bool ended_ = false; // nothing more comes: the source is done or a Ctrl+Z was read
};

} // namespace kelvaro
