// SPDX-License-Identifier: GPL-3.0-or-later
#include "TemporaryNames.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvaro {

namespace {

constexpr std::string_view kPrefix = ".kelvaro-";
constexpr std::string_view kSuffix = ".tmp";

// A process as a temporary name records it. A start time of 0 is one that was not known.
struct Maker {
    pid_t pid = 0;
    unsigned long long start = 0;
};

// The start time of the process `pid`, or nothing where it cannot be read (no /proc here).
std::optional<unsigned long long> StartTimeOf(pid_t pid) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    char text[1024];
    const ssize_t length = ::read(fd, text, sizeof text);
    ::close(fd);
    if (length <= 0) {
        return std::nullopt;
    }
    // The name of the program, in parentheses, may hold blanks and parentheses itself: the
    // fields are counted from the last ')', after which comes the third.
    std::string_view fields(text, static_cast<std::size_t>(length));
    const std::size_t close = fields.rfind(')');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    fields.remove_prefix(close + 1);
    for (int field = 3; field < 22; ++field) {
        const std::size_t blank = fields.find(' ', 1);
        if (blank == std::string_view::npos) {
            return std::nullopt;
        }
        fields.remove_prefix(blank);
    }
    fields.remove_prefix(1);
    unsigned long long start = 0;
    const auto [end, error] = std::from_chars(fields.data(), fields.data() + fields.size(), start);
    if (error != std::errc() || end == fields.data()) {
        return std::nullopt;
    }
    return start;
}

// The decimal number that is all of `text`.
std::optional<unsigned long long> Decimal(std::string_view text) {
    unsigned long long number = 0;
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || error != std::errc() || next != end) {
        return std::nullopt;
    }
    return number;
}

// The maker that `name` records, if it is a temporary name at all.
std::optional<Maker> MakerOf(std::string_view name) {
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) {
        return std::nullopt;
    }
    name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    const std::size_t first = name.find('-');
    const std::size_t second = name.find('-', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) {
        return std::nullopt;
    }
    const auto pid = Decimal(name.substr(0, first));
    const auto start = Decimal(name.substr(first + 1, second - first - 1));
    if (!pid || *pid == 0 || *pid > INT32_MAX || !start || !Decimal(name.substr(second + 1))) {
        return std::nullopt;
    }
    return Maker{static_cast<pid_t>(*pid), *start};
}

// Whether the maker may still be at work: its id is taken, by a process that started when it
// did (or at a time that cannot be read).
bool MayRun(const Maker& maker) {
    if (::kill(maker.pid, 0) != 0 && errno == ESRCH) {
        return false;
    }
    const std::optional<unsigned long long> start = StartTimeOf(maker.pid);
    return maker.start == 0 || !start || *start == maker.start;
}

// Whether the entry `name` of `folder` is a file that no writer holds: a regular file (a writer
// makes no other kind) that nobody keeps locked. One that cannot be opened to try its lock is
// left to the ids.
bool IsUnheldFile(int folder, const char* name) {
    struct stat entry {};
    if (::fstatat(folder, name, &entry, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(entry.st_mode)) {
        return false;
    }
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return true;
    }
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return !held;
}

std::atomic<unsigned long long> namesMade = 0;

} // namespace

std::string TemporaryNameIn(const std::string& folder) {
    const pid_t self = ::getpid();
    return folder + "/" + std::string(kPrefix) + std::to_string(self) + "-" +
           std::to_string(StartTimeOf(self).value_or(0)) + "-" + std::to_string(namesMade++) +
           std::string(kSuffix);
}

void HoldWhileWriting(int fd) noexcept {
    ::flock(fd, LOCK_EX | LOCK_NB);
}

void RemoveLeftoversIn(const std::string& folder) noexcept {
    DIR* entries = ::opendir(folder.c_str());
    if (!entries) {
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const std::optional<Maker> maker = MakerOf(entry->d_name);
        if (maker && !MayRun(*maker) && IsUnheldFile(::dirfd(entries), entry->d_name)) {
            ::unlinkat(::dirfd(entries), entry->d_name, 0);
        }
    }
    ::closedir(entries);
}

} // namespace kelvaro
