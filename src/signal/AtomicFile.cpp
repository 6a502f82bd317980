/*
 * Replaces a file by writing a temporary one beside it and renaming that over the target. The
 * constructor resolves links, checks the target and creates the temporary file; WriteAt fills it,
 * and Commit flushes, closes and renames it, in that order. The destructor removes the temporary
 * file unless the rename succeeded. Both files share a folder, as a rename cannot cross file
 * systems.
 */
#include "AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kelvaro {

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new file beside the target, created with the target's permissions, or the default ones;
// its path goes to `created`.
int CreateBeside(const std::string& path, const struct stat* existing, std::string& created) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const mode_t mode = existing ? (existing->st_mode & 07777) : 0666;
    // O_EXCL refuses a name that exists, so a clash leads to another random name, up to 100 times;
    // any other error ends the search at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = FolderOf(path) + "/." + NameOf(path) + "." +
                                      std::to_string(random() % 1000000000) + ".tmp";
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            created = candidate;
            // The umask applies to a new file only; a replaced file keeps its permissions.
            if (existing && ::fchmod(fd, mode) != 0) {
                // Saved first, as close and unlink may change errno.
                const int error = errno;
                ::close(fd);
                ::unlink(candidate.c_str());
                throw FileWriteFailure(FileWriteFailure::Stage::Create, error);
            }
            return fd;
        }
        if (errno != EEXIST) {
            throw FileWriteFailure(FileWriteFailure::Stage::Create, errno);
        }
    }
    throw FileWriteFailure(FileWriteFailure::Stage::Create, EEXIST);
}

// A link to an existing file is written through, as opening the file would: its target is the
// file to replace, and the link stays.
std::string ResolveLink(const std::string& path) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) {
        return path;
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    // A link that cannot be resolved, such as a broken one, is used as the path itself.
    if (!resolved) {
        return path;
    }
    std::string target = resolved;
    std::free(resolved);
    return target;
}

} // namespace

FileWriteFailure::FileWriteFailure(Stage failedStage, int errorNumber)
    : std::runtime_error(std::strerror(errorNumber)), stage(failedStage), error(errorNumber) {}

AtomicFileWriter::AtomicFileWriter(const std::string& requestedPath) {
    using Stage = FileWriteFailure::Stage;
    // Such a path names no file.
    if (requestedPath.empty() || requestedPath.back() == '/') {
        throw FileWriteFailure(Stage::Create, ENOENT);
    }
    target_ = ResolveLink(requestedPath);
    struct stat existing {};
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        throw FileWriteFailure(Stage::Create, EISDIR);
    }
    // A file that nobody may write counts as read-only also for the superuser.
    if (exists && ((existing.st_mode & 0222) == 0 || ::access(target_.c_str(), W_OK) != 0)) {
        throw FileWriteFailure(Stage::Create, EACCES);
    }
    // If this throws, the destructor does not run, so CreateBeside removes its own file on
    // failure.
    fd_ = CreateBeside(target_, exists ? &existing : nullptr, temporary_);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!committed_) {
        ::unlink(temporary_.c_str());
    }
}

// pwrite takes its offset as an argument and leaves the shared file position alone, which lets
// threads write different ranges at once. A short write goes on with the rest: if 4 of 10 bytes at
// offset 100 are written, the next call puts 6 at 104.
void AtomicFileWriter::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) const {
    while (!bytes.empty()) {
        const ssize_t written =
            ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write that makes no progress is reported as a full disk, which also keeps the loop
        // from running forever.
        if (written <= 0) {
            throw FileWriteFailure(FileWriteFailure::Stage::Write, written < 0 ? errno : ENOSPC);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
        offset += static_cast<std::uint64_t>(written);
    }
}

void AtomicFileWriter::Commit() {
    using Stage = FileWriteFailure::Stage;
    // Taking the descriptor out of the object means the destructor cannot close it again,
    // whichever step fails. No WriteAt may run during or after this call.
    const int fd = std::exchange(fd_, -1);
    const bool flushed = ::fsync(fd) == 0;
    // Read before close can change errno; it counts only when the flush failed.
    const int flushError = errno;
    if (::close(fd) != 0 || !flushed) {
        throw FileWriteFailure(Stage::Write, flushed ? errno : flushError);
    }
    // The data is on disk by now, so the target's name never leads to a file whose bytes were not
    // flushed.
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        throw FileWriteFailure(Stage::Create, errno);
    }
    // Set before the folder is flushed, because the temporary name is gone after the rename.
    // Failing to open or flush the folder is not reported.
    committed_ = true;
    // The rename is durable once the folder is flushed; the data already is.
    const int folder = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void WriteFileAtomically(const std::string& path,
                         std::initializer_list<std::span<const std::uint8_t>> parts) {
    AtomicFileWriter file(path);
    // Parts lie end to end: with sizes 12 and 100 they start at 0 and 12. If a write throws, the
    // writer is dropped uncommitted and the old file stays.
    std::uint64_t offset = 0;
    for (const auto& part : parts) {
        file.WriteAt(offset, part);
        offset += part.size();
    }
    file.Commit();
}

} // namespace kelvaro
