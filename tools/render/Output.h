// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where kelvaro-render's bytes go: a file replaced atomically, or an output written in order as
// a Unix tool writes it (standard output, a device, a FIFO). Every failure raises OutputError
// naming the file and the system's reason, so that a full disk, a broken pipe and a missing
// folder each say what happened.

#include "base/AtomicFile.h"
#include "base/Error.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvaro::render {

// "Cannot create file NAME: REASON", "Cannot write file NAME: REASON", or "Cannot write to
// standard output: REASON".
class OutputError : public Error {
public:
    using Error::Error;
};

// Writes all of `text` to standard output at once.
void WriteStandardOutput(std::string_view text);

// Whether `path` is written in order rather than replaced: "-", a name of one of the program's
// open descriptors (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N), or anything that is
// no regular file (a device, a FIFO).
bool WritesInOrder(const std::string& path);

// An output that takes its bytes in order: standard output for "-", the descriptor itself for a
// name of one (so that what the shell wrote before and after stays, and `>>` appends), else the
// target at `path` opened for writing as it is (a device, a FIFO).
class InOrderOutput {
public:
    explicit InOrderOutput(const std::string& path);
    ~InOrderOutput();
    InOrderOutput(const InOrderOutput&) = delete;
    InOrderOutput& operator=(const InOrderOutput&) = delete;

    void Write(std::span<const std::uint8_t> bytes) const;

private:
    std::string path_;
    int fd_;
    bool owned_;
};

// The file at `path`, replaced atomically on Commit as AtomicFileWriter does (its pieces at any
// offsets, from any threads); dropped uncommitted, it leaves the old file as it was.
class ReplacedFile {
public:
    explicit ReplacedFile(const std::string& path);

    void Reserve(std::uint64_t size);
    void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) const;
    void Commit();

private:
    std::string path_;
    AtomicFileWriter file_;
};

} // namespace kelvaro::render
