// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileWriter.h"

#include "AtomicFile.h"
#include "FileErrors.h"

#include <cerrno>

namespace kelvaro {

namespace {

// Runs `step`, turning a failure into the message of its stage.
template <typename Step>
void Reporting(const std::string& path, Step step) {
    try {
        step();
    } catch (const FileWriteFailure& failure) {
        // Tested before the stage, so that a loop of links keeps the system's reason whichever
        // stage it failed in.
        if (failure.error == ELOOP) {
            throw FileCreateError(path, failure.what());
        }
        if (failure.stage == FileWriteFailure::Stage::Create) {
            throw FileCreateError(path);
        }
        throw StreamWriteError();
    }
}

} // namespace

FileWriter::FileWriter(const std::string& path) : path_(path) {
    // Built in place, as the writer can be neither copied nor moved. When this throws, no
    // FileWriter comes to exist, so the other methods use file_ without checking it.
    Reporting(path_, [&] { file_.emplace(path_); });
}

void FileWriter::Reserve(std::uint64_t size) {
    Reporting(path_, [&] { file_->Reserve(size); });
}

void FileWriter::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) const {
    // Calls from several threads share path_ only for reading.
    Reporting(path_, [&] { file_->WriteAt(offset, bytes); });
}

void FileWriter::Commit() {
    Reporting(path_, [&] { file_->Commit(); });
}

void ReplaceFile(const std::string& path,
                 std::initializer_list<std::span<const std::uint8_t>> parts) {
    // The whole write is one step here, so its failures get the same messages as a file written in
    // pieces.
    Reporting(path, [&] { WriteFileAtomically(path, parts); });
}

} // namespace kelvaro
