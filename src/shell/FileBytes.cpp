/*
 * Reads a file to its end in pieces of up to 8192 bytes and hands a system error back through
 * `error`.
 */
#include "FileBytes.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kelvaro::shell {

std::string ReadFileBytes(const std::string& path, int& error) {
    error = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return "";
    }
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            bytes.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            // Taken before close can change errno; the bytes read so far are dropped, so a failure
            // never looks like a shorter file.
            error = errno;
            bytes.clear();
            break;
        }
    }
    ::close(fd);
    return bytes;
}

} // namespace kelvaro::shell
