// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvaro {

FileReadFailure::FileReadFailure(Stage failedStage, int errorNumber)
    : std::runtime_error(std::strerror(errorNumber)), stage(failedStage), error(errorNumber) {}

InputFile::InputFile(const std::string& path) {
    // Without O_NONBLOCK the open of a FIFO would wait for a writer before its type is known.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        throw FileReadFailure(FileReadFailure::Stage::Open, errno);
    }
    struct stat info {};
    const int error = ::fstat(fd_, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EACCES;
    if (error != 0) {
        ::close(fd_);
        throw FileReadFailure(FileReadFailure::Stage::Open, error);
    }
    // A file system may take the flag at its word for a regular file too.
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

InputFile::~InputFile() {
    ::close(fd_);
}

std::size_t InputFile::Read(char* into, std::size_t size) {
    for (;;) {
        const ssize_t count = ::read(fd_, into, size);
        if (count >= 0) {
            return static_cast<std::size_t>(count);
        }
        if (errno != EINTR) {
            throw FileReadFailure(FileReadFailure::Stage::Read, errno);
        }
    }
}

std::string ReadWholeFile(const std::string& path) {
    InputFile file(path);
    std::string bytes;
    char buffer[65536];
    while (const std::size_t count = file.Read(buffer, sizeof buffer)) {
        bytes.append(buffer, count);
    }
    return bytes;
}

} // namespace kelvaro
