// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

namespace kelvaro {

// Every error the program raises on purpose; Text() is the text the user reads.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& text) : std::runtime_error(text), text_(text) {}
    // The whole text: one that holds a NUL byte (a script's word can) goes on past it, where
    // what() ends.
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

} // namespace kelvaro
