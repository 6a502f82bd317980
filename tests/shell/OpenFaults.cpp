// SPDX-License-Identifier: GPL-3.0-or-later
#include "OpenFaults.h"

#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace kelvaro::test_support {
namespace {

std::mutex faultLock;
std::string faultPath;
int faultError = 0;

} // namespace

OpenFault::OpenFault(const std::string& path, int error) {
    const std::lock_guard lock(faultLock);
    faultPath = path;
    faultError = error;
}

OpenFault::~OpenFault() {
    const std::lock_guard lock(faultLock);
    faultError = 0;
}

} // namespace kelvaro::test_support

// Takes the place of the C library's open in this program (this file is built without the
// checked variants of the C library, whose inline open would clash with it).
extern "C" int open(const char* path, int flags, ...) {
    using namespace kelvaro::test_support;
    {
        const std::lock_guard lock(faultLock);
        if (faultError != 0 && faultPath == path) {
            errno = faultError;
            return -1;
        }
    }
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}
