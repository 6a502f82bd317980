// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>

namespace kelvaro {

// Why an atomic write failed: creating or replacing the file, or writing its bytes, with the
// system's error number. Each file format turns it into its own message.
class FileWriteFailure : public std::runtime_error {
public:
    enum class Stage { Create, Write };
    FileWriteFailure(Stage stage, int error);
    Stage stage;
    int error;
};

// A file that replaces the one at `path` atomically: its bytes go to a new file in the same
// folder, written at any offsets from any threads, which Commit flushes to disk and puts in
// place of the target. Until then the target stays as it was, and a writer dropped uncommitted
// leaves nothing behind.
//
// - The new file has no name until Commit where the file system can make such files (a kill -9
//   leaves nothing then but in the moment between its hidden name and the rename), else a hidden
//   name beside the target (TemporaryNames.h), which RemoveTemporaryFiles removes. What a killed
//   process leaves under such a name the next writer into the folder removes. Either way every
//   name the system accepts can be written.
// - A replaced file keeps its mode, and its owner and group where the process may set them (the
//   superuser always). Its other hard links keep the old content: the new file takes this name
//   only.
// - A link is written through: the file it leads to is replaced, or created for a dangling link,
//   and the link stays. A loop of links fails with ELOOP.
// - A target that is not a regular file is refused (EISDIR), and so is a read-only one
//   (EACCES), as it could not be rewritten in place either.
// - In a folder the user may not write, a writable target is rewritten in place: the one case
//   that is not atomic, as a failure part-way leaves the file partly written.
//
// Each piece's write-back to the disk starts as soon as it is written, so that Commit's flush
// has little left to wait for. Raises FileWriteFailure.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Allocates the room of a file of `size` bytes at once, so that the write-back of the pieces
    // has nothing to allocate on the way, and a disk that cannot hold them fails before the
    // first; a file in memory (tmpfs) takes its room as its pieces come. The file is cut to the
    // end of its pieces on Commit.
    void Reserve(std::uint64_t size);
    void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) const;
    void Commit();

private:
    enum class Kind { Unnamed, Named, InPlace };

    void Discard() noexcept;
    void PutInPlace();
    void LinkUnnamed();

    std::string target_;
    std::string temporary_; // the named file's path (Kind::Named)
    int pendingSlot_ = -1;  // where RemoveTemporaryFiles finds that name
    int fd_ = -1;
    Kind kind_ = Kind::Unnamed;
    bool committed_ = false;
    std::uint64_t reserved_ = 0;
    // The end of the furthest piece written, to which a file rewritten in place or reserved
    // beyond it is cut.
    mutable std::atomic<std::uint64_t> end_ = 0;
};

// Replaces the file at `path` with the given bytes, one part after another, as
// AtomicFileWriter does.
void WriteFileAtomically(const std::string& path,
                         std::initializer_list<std::span<const std::uint8_t>> parts);

// Whether `path` names a file that AtomicFileWriter would replace: a regular file or none yet,
// through any links. A device, a FIFO, a socket, or an open file reached through a descriptor
// link of the process (/dev/stdout, /dev/fd/N) is written into as it is by a program that can,
// never replaced.
bool NamesReplaceableFile(const std::string& path);

// Removes the named temporary files of the writers open now. Safe in a signal handler, for a
// program that a signal ends before its writers can remove their files themselves.
void RemoveTemporaryFiles() noexcept;

} // namespace kelvaro
