// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AtomicFile.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>

namespace kelvaro {

// A file written in pieces, at any offsets and from any threads, that replaces the file at
// `path` atomically on Commit, as ReplaceFile does; dropped uncommitted, it leaves nothing
// behind. Raises as ReplaceFile.
class FileWriter {
public:
    explicit FileWriter(const std::string& path);

    // As AtomicFileWriter::Reserve.
    void Reserve(std::uint64_t size);
    void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) const;
    void Commit();

private:
    std::string path_;
    std::optional<AtomicFileWriter> file_;
};

// Replaces the file at `path` with the given bytes atomically, as AtomicFileWriter does (an
// existing file stays as it was when anything fails, and no partial file is left, except for a
// file rewritten in place in a folder the user may not write). Raises FileCreateError when the file
// cannot be created or replaced (also a read-only target; a loop of links with its reason),
// StreamWriteError when writing fails part-way.
void ReplaceFile(const std::string& path,
                 std::initializer_list<std::span<const std::uint8_t>> parts);

} // namespace kelvaro
