// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace kelvaro {

// Why reading a file failed: opening it or reading its bytes, with the system's error number.
// Each caller turns it into its own message.
class FileReadFailure : public std::runtime_error {
public:
    enum class Stage { Open, Read };
    FileReadFailure(Stage stage, int error);
    Stage stage;
    int error;
};

// A regular file open for reading. Anything else (a folder, a FIFO, a device) is refused at
// once with EACCES, before a byte is read, so that no read waits for a writer or goes on without
// end. Raises FileReadFailure.
class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Up to `size` bytes into `into`; 0 at the end of the file.
    std::size_t Read(char* into, std::size_t size);

private:
    int fd_;
};

// The whole content of the regular file at `path`, as InputFile reads it. Raises
// FileReadFailure: ENOENT for a missing file, another error for one that is there but cannot be
// read.
std::string ReadWholeFile(const std::string& path);

} // namespace kelvaro
