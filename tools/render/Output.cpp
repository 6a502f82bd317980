// SPDX-License-Identifier: GPL-3.0-or-later
#include "Output.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace kelvaro::render {

namespace {

std::string CreateFailure(const std::string& path, int error) {
    return "Cannot create file " + path + ": " + std::strerror(error);
}

// A path of "-" reads as "Cannot write to standard output: ...", while a descriptor given by name,
// such as /dev/stdout, keeps the "file NAME" form.
std::string WriteFailure(const std::string& path, int error) {
    const std::string target = path == "-" ? "to standard output" : "file " + path;
    return "Cannot write " + target + ": " + std::strerror(error);
}

// Writes all of `bytes` to `fd`; raises OutputError for `path` on failure.
void WriteAll(int fd, const std::string& path, std::span<const std::uint8_t> bytes) {
    // Empty input makes no system call and succeeds.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        // A signal arrived before any byte was taken, so the same bytes are tried again.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write that takes nothing has no room left.
            throw OutputError(WriteFailure(path, written < 0 ? errno : ENOSPC));
        }
        // The kernel may take fewer bytes than offered: if it takes 4096 of 10000, the next round
        // offers the remaining 5904.
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

// Runs a step of the atomic file, turning its failure into the message of its stage.
template <typename Step>
void Reporting(const std::string& path, Step step) {
    try {
        step();
    } catch (const FileWriteFailure& failure) {
        if (failure.stage == FileWriteFailure::Stage::Create) {
            throw OutputError(CreateFailure(path, failure.error));
        }
        // Failures of every stage but Create, the final commit included, are worded as write
        // failures.
        throw OutputError(WriteFailure(path, failure.error));
    }
}

// Apart from Reporting because it has to return the writer, which ReplacedFile's constructor needs
// in its initializer list.
AtomicFileWriter OpenedFile(const std::string& path) {
    try {
        return AtomicFileWriter(path);
    } catch (const FileWriteFailure& failure) {
        throw OutputError(CreateFailure(path, failure.error));
    }
}

// The descriptor that `path` names, as the system links these names to the descriptors of the
// process that opens them; nullopt for any other name.
std::optional<int> DescriptorNamed(const std::string& path) {
    if (path == "-" || path == "/dev/stdout") {
        return STDOUT_FILENO;
    }
    if (path == "/dev/stderr") {
        return STDERR_FILENO;
    }
    for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
        if (!path.starts_with(folder)) {
            continue;
        }
        const std::string_view number = std::string_view(path).substr(folder.size());
        int fd = -1;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fd);
        // The digits must fill the whole rest of the name and the descriptor must be open:
        // "/dev/fd/3" gives 3 if 3 is open, while "/dev/fd/3x", "/dev/fd/" and a closed number end
        // in nullopt and are then handled as ordinary paths.
        if (!number.empty() && error == std::errc() && end == number.data() + number.size() &&
            ::fcntl(fd, F_GETFD) != -1) {
            return fd;
        }
    }
    return std::nullopt;
}

} // namespace

bool WritesInOrder(const std::string& path) {
    // The descriptor test comes first, so /dev/stdout is written in order even when the shell has
    // redirected it to a regular file.
    return DescriptorNamed(path).has_value() || !NamesReplaceableFile(path);
}

void WriteStandardOutput(std::string_view text) {
    WriteAll(STDOUT_FILENO, "-", {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

InOrderOutput::InOrderOutput(const std::string& path) : path_(path), fd_(-1), owned_(false) {
    if (const std::optional<int> descriptor = DescriptorNamed(path)) {
        // The descriptor is borrowed: owned_ stays false, so the destructor leaves it open for the
        // rest of the program.
        fd_ = *descriptor;
        return;
    }
    // Without O_CREAT a target that has vanished is an error rather than a new file. Opening a
    // FIFO waits here until it has a reader.
    fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) {
        throw OutputError(CreateFailure(path, errno));
    }
    owned_ = true;
}

InOrderOutput::~InOrderOutput() {
    if (owned_) {
        ::close(fd_);
    }
}

void InOrderOutput::Write(std::span<const std::uint8_t> bytes) const {
    // Successive calls continue where the last one ended, since the descriptor itself keeps the
    // position.
    WriteAll(fd_, path_, bytes);
}

ReplacedFile::ReplacedFile(const std::string& path) : path_(path), file_(OpenedFile(path)) {}

void ReplacedFile::Reserve(std::uint64_t size) {
    Reporting(path_, [&] { file_.Reserve(size); });
}

void ReplacedFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) const {
    Reporting(path_, [&] { file_.WriteAt(offset, bytes); });
}

void ReplacedFile::Commit() {
    Reporting(path_, [&] { file_.Commit(); });
}

} // namespace kelvaro::render
