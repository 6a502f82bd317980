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

// A file descriptor that closes itself, and a temporary file that removes itself unless kept.
class TemporaryFile {
public:
    TemporaryFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    TemporaryFile(TemporaryFile&& other) noexcept
        : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)),
          kept_(std::exchange(other.kept_, true)) {}
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!kept_) {
            ::unlink(path_.c_str());
        }
    }

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    void Keep() { kept_ = true; }

private:
    std::string path_;
    int fd_;
    bool kept_ = false;
};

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

// A new file beside the target, created with the target's permissions, or the default ones.
TemporaryFile CreateBeside(const std::string& path, const struct stat* existing) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const mode_t mode = existing ? (existing->st_mode & 07777) : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = FolderOf(path) + "/." + NameOf(path) + "." +
                                      std::to_string(random() % 1000000000) + ".tmp";
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            TemporaryFile file(candidate, fd);
            // The umask applies to a new file only; a replaced file keeps its permissions.
            if (existing && ::fchmod(fd, mode) != 0) {
                throw FileWriteFailure(FileWriteFailure::Stage::Create, errno);
            }
            return file;
        }
        if (errno != EEXIST) {
            throw FileWriteFailure(FileWriteFailure::Stage::Create, errno);
        }
    }
    throw FileWriteFailure(FileWriteFailure::Stage::Create, EEXIST);
}

void WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw FileWriteFailure(FileWriteFailure::Stage::Write, written < 0 ? errno : ENOSPC);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

// A link to an existing file is written through, as opening the file would: its target is the
// file to replace, and the link stays.
std::string ResolveLink(const std::string& path) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) {
        return path;
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) {
        return path;
    }
    std::string target = resolved;
    std::free(resolved);
    return target;
}

} // namespace

FileWriteFailure::FileWriteFailure(Stage stage, int error)
    : std::runtime_error(std::strerror(error)), stage(stage), error(error) {}

void WriteFileAtomically(const std::string& requestedPath,
                         std::initializer_list<std::span<const std::uint8_t>> parts) {
    using Stage = FileWriteFailure::Stage;
    if (requestedPath.empty() || requestedPath.back() == '/') {
        throw FileWriteFailure(Stage::Create, ENOENT);
    }
    const std::string path = ResolveLink(requestedPath);
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        throw FileWriteFailure(Stage::Create, EISDIR);
    }
    // A file that nobody may write counts as read-only also for the superuser.
    if (exists && ((existing.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0)) {
        throw FileWriteFailure(Stage::Create, EACCES);
    }
    TemporaryFile file = CreateBeside(path, exists ? &existing : nullptr);
    for (const auto& part : parts) {
        WriteAll(file.fd(), part);
    }
    if (::fsync(file.fd()) != 0 || !file.Close()) {
        throw FileWriteFailure(Stage::Write, errno);
    }
    if (::rename(file.path().c_str(), path.c_str()) != 0) {
        throw FileWriteFailure(Stage::Create, errno);
    }
    file.Keep();
    // The rename is durable once the folder is flushed; the data already is.
    const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace kelvaro
