// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Error.h"

#include <string>

namespace kelvaro {

// A file could not be written.
class FileError : public Error {
public:
    using Error::Error;
};

class FileCreateError : public FileError {
public:
    explicit FileCreateError(const std::string& fileName);
    // With the system's reason, where the name alone does not say what is wrong.
    FileCreateError(const std::string& fileName, const std::string& reason);
};

class StreamWriteError : public FileError {
public:
    StreamWriteError();
};

} // namespace kelvaro
