// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Error.h"

#include <string>

namespace kelvaro {

class FileReadFailure;

// Reading or writing a text file of the program (presets, scripts) failed.
class InOutError : public Error {
public:
    // From the system's error number: "File not found", "Invalid filename", "Too many open
    // files", "File access denied", or "I/O error N".
    static InOutError FromSystemError(int error);
    // The same for opening or creating `path`, where a missing folder is a bad name.
    static InOutError ForFile(const std::string& path, int error);
    // The same for a failure of reading the file at `path`: of opening it as ForFile, of reading
    // its bytes as FromSystemError.
    static InOutError ForReadFailure(const std::string& path, const FileReadFailure& failure);
    // An integer line that does not convert.
    static InOutError InvalidNumericInput();

private:
    using Error::Error;
};

} // namespace kelvaro
