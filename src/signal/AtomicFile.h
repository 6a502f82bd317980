#pragma once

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
// folder, written at any offsets from any threads, which Commit flushes to disk and renames over
// the target. Until then the target stays as it was, and a writer dropped uncommitted removes
// its file. A read-only target is refused (EACCES), as it could not be rewritten in place
// either. Raises FileWriteFailure.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) const;
    void Commit();

private:
    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    bool committed_ = false;
};

// Replaces the file at `path` with the given bytes, one part after another, as
// AtomicFileWriter does.
void WriteFileAtomically(const std::string& path,
                         std::initializer_list<std::span<const std::uint8_t>> parts);

} // namespace kelvaro
