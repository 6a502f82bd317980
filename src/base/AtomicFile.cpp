// SPDX-License-Identifier: GPL-3.0-or-later
#include "AtomicFile.h"

#include "TemporaryNames.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace kelvaro {

namespace {

using Stage = FileWriteFailure::Stage;

// The kernel's own bound on the links one path may pass through.
constexpr int kMaxLinkHops = 40;

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The names of temporary files that exist now, kept where a signal handler can read them
// without taking a lock or touching the heap.
class PendingNames {
public:
    // The slot that holds `path`, or -1 when it cannot be kept.
    int Remember(const std::string& path) noexcept {
        if (path.size() >= PATH_MAX) {
            return -1;
        }
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            int free = kFree;
            if (slots_[i].state.compare_exchange_strong(free, kFilling)) {
                std::memcpy(slots_[i].path, path.c_str(), path.size() + 1);
                slots_[i].state.store(kReady);
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    void Forget(int slot) noexcept {
        if (slot >= 0) {
            slots_[static_cast<std::size_t>(slot)].state.store(kFree);
        }
    }
    void RemoveAll() noexcept {
        for (Slot& slot : slots_) {
            if (slot.state.load() == kReady) {
                ::unlink(slot.path);
            }
        }
    }

private:
    static constexpr int kSlots = 8;
    enum { kFree, kFilling, kReady };
    struct Slot {
        std::atomic<int> state = kFree;
        char path[PATH_MAX];
    };
    std::array<Slot, kSlots> slots_;
};

PendingNames pendingNames;

// The file that writing to `path` would write: links followed one by one, so that a dangling
// link gives the path of the file it names. A descriptor link of the process (/dev/stdout,
// /dev/fd/N) leads to an open file rather than a name, and so to no file to replace.
struct Resolved {
    std::string path;
    bool throughDescriptorLink = false;
};

Resolved ResolveLinks(std::string path) {
    struct stat proc {};
    const bool haveProc = ::lstat("/proc/self", &proc) == 0;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat entry {};
        if (::lstat(path.c_str(), &entry) != 0) {
            if (errno == ENOENT) {
                return {path};
            }
            throw FileWriteFailure(Stage::Create, errno);
        }
        if (!S_ISLNK(entry.st_mode)) {
            return {path};
        }
        if (haveProc && entry.st_dev == proc.st_dev) {
            return {path, true};
        }
        std::string text(static_cast<std::size_t>(entry.st_size) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
        if (length < 0) {
            throw FileWriteFailure(Stage::Create, errno);
        }
        text.resize(static_cast<std::size_t>(length));
        path = text.starts_with('/') ? text : FolderOf(path) + "/" + text;
    }
    throw FileWriteFailure(Stage::Create, ELOOP);
}

// Whether the resolved path names a regular file, or nothing yet.
bool IsReplaceable(const Resolved& resolved, struct stat& existing, bool& exists) {
    exists = ::stat(resolved.path.c_str(), &existing) == 0;
    return !resolved.throughDescriptorLink && (!exists || S_ISREG(existing.st_mode));
}

// A file in `folder` with no name, or -1 with errno set. Linking it in later needs its entry
// under /proc, so a system without that gets no such file.
int OpenUnnamed(const std::string& folder, mode_t mode) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0 && ::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) != 0) {
        ::close(fd);
        errno = EOPNOTSUPP;
        return -1;
    }
    return fd;
}

// The errors of a file system, or a kernel, that makes no unnamed files.
bool NoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// A short hidden name in `folder` that `make` could make a file at: tried until `make` (which
// returns 0, or the error number) succeeds or fails for another reason than an existing name.
// The name is kept among the pending names before `make` runs, so that no signal finds a file
// whose name is not known yet; on success it stays kept in `slot`. Returns 0 or the last error.
int MakeUnderHiddenName(const std::string& folder, std::string& name, int& slot,
                        const std::function<int(const std::string&)>& make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryNameIn(folder);
        slot = pendingNames.Remember(name);
        const int error = make(name);
        if (error == 0) {
            return 0;
        }
        pendingNames.Forget(std::exchange(slot, -1));
        if (error != EEXIST) {
            return error;
        }
    }
    return EEXIST;
}

// A new file with a short hidden name in `folder`, or -1 with errno set; its path goes to
// `created` and its slot among the pending names to `slot`.
int CreateNamed(const std::string& folder, mode_t mode, std::string& created, int& slot) {
    int fd = -1;
    const int error = MakeUnderHiddenName(folder, created, slot, [&](const std::string& name) {
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        return fd < 0 ? errno : 0;
    });
    if (error != 0) {
        created.clear();
        errno = error;
        return -1;
    }
    return fd;
}

// Gives the new file the replaced one's owner and group where the process may: the superuser
// any, an owner a group that it belongs to. Else the file is the process's, as a new one is.
// Whether the group, at least, is the replaced file's.
bool KeepOwner(int fd, const struct stat& existing) {
    return ::fchown(fd, existing.st_uid, existing.st_gid) == 0 ||
           ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid) == 0;
}

// Whether the file lives in memory (tmpfs, ramfs). Allocating its room ahead would clear every
// page once before the writes fill it, all on one thread before the first piece; a full tmpfs
// fails the write that finds no room instead, which leaves the old file as well.
bool InMemory(int fd) {
    struct statfs system {};
    return ::fstatfs(fd, &system) == 0 &&
           (system.f_type == TMPFS_MAGIC || system.f_type == RAMFS_MAGIC);
}

void FlushFolder(const std::string& path) {
    const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace

FileWriteFailure::FileWriteFailure(Stage failedStage, int errorNumber)
    : std::runtime_error(std::strerror(errorNumber)), stage(failedStage), error(errorNumber) {}

AtomicFileWriter::AtomicFileWriter(const std::string& requestedPath) {
    if (requestedPath.empty() || requestedPath.back() == '/') {
        throw FileWriteFailure(Stage::Create, ENOENT);
    }
    const Resolved resolved = ResolveLinks(requestedPath);
    target_ = resolved.path;
    struct stat existing {};
    bool exists = false;
    if (!IsReplaceable(resolved, existing, exists)) {
        throw FileWriteFailure(Stage::Create, EISDIR);
    }
    // A file that nobody may write counts as read-only also for the superuser.
    if (exists && (existing.st_mode & 0222) == 0) {
        throw FileWriteFailure(Stage::Create, EACCES);
    }
    // The system's reason: a read-only file system is not a permission of the file's.
    if (exists && ::access(target_.c_str(), W_OK) != 0) {
        throw FileWriteFailure(Stage::Create, errno);
    }
    const mode_t mode = exists ? (existing.st_mode & 07777) : 0666;
    const std::string folder = FolderOf(target_);
    RemoveLeftoversIn(folder);
    fd_ = OpenUnnamed(folder, mode);
    if (fd_ < 0 && NoUnnamedFiles(errno)) {
        kind_ = Kind::Named;
        fd_ = CreateNamed(folder, mode, temporary_, pendingSlot_);
    }
    if (fd_ < 0 && exists && (errno == EACCES || errno == EPERM)) {
        kind_ = Kind::InPlace;
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    }
    if (fd_ < 0) {
        throw FileWriteFailure(Stage::Create, errno);
    }
    if (kind_ == Kind::InPlace) {
        return;
    }
    HoldWhileWriting(fd_);
    // The umask applies to a new file only; a replaced file keeps its permissions, set after its
    // owner, whose change clears the set-id bits.
    if (exists) {
        KeepOwner(fd_, existing);
        if (::fchmod(fd_, mode) != 0) {
            const int error = errno;
            Discard();
            throw FileWriteFailure(Stage::Create, error);
        }
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    Discard();
}

void AtomicFileWriter::Discard() noexcept {
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1));
    }
    if (kind_ == Kind::Named && !committed_) {
        ::unlink(temporary_.c_str());
        pendingNames.Forget(std::exchange(pendingSlot_, -1));
    }
}

void AtomicFileWriter::Reserve(std::uint64_t size) {
    // A file rewritten in place keeps its room; a file system without the call allocates on
    // the way.
    if (kind_ == Kind::InPlace || size == 0 || InMemory(fd_)) {
        return;
    }
    if (::fallocate(fd_, 0, 0, static_cast<off_t>(size)) != 0) {
        if (errno != EOPNOTSUPP && errno != ENOSYS) {
            throw FileWriteFailure(Stage::Write, errno);
        }
        return;
    }
    reserved_ = size;
}

void AtomicFileWriter::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) const {
    const std::uint64_t first = offset;
    while (!bytes.empty()) {
        const ssize_t written =
            ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw FileWriteFailure(Stage::Write, written < 0 ? errno : ENOSPC);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
        offset += static_cast<std::uint64_t>(written);
    }
    // Only a hint to start the write-back: a failure of the disk shows at Commit's flush.
    if (offset > first) {
        ::sync_file_range(fd_, static_cast<off_t>(first), static_cast<off_t>(offset - first),
                          SYNC_FILE_RANGE_WRITE);
    }
    std::uint64_t end = end_.load();
    while (end < offset && !end_.compare_exchange_weak(end, offset)) {
    }
}

void AtomicFileWriter::Commit() {
    const std::uint64_t end = end_.load();
    if ((kind_ == Kind::InPlace || reserved_ > end) &&
        ::ftruncate(fd_, static_cast<off_t>(end)) != 0) {
        throw FileWriteFailure(Stage::Write, errno);
    }
    // The data and what reading it back needs (its size, its blocks); the rest of the file's
    // record goes with the folder's flush.
    if (::fdatasync(fd_) != 0) {
        throw FileWriteFailure(Stage::Write, errno);
    }
    PutInPlace();
    committed_ = true;
    pendingNames.Forget(std::exchange(pendingSlot_, -1));
    if (::close(std::exchange(fd_, -1)) != 0) {
        throw FileWriteFailure(Stage::Write, errno);
    }
    // The new name is durable once the folder is flushed; the data already is.
    if (kind_ != Kind::InPlace) {
        FlushFolder(target_);
    }
}

void AtomicFileWriter::PutInPlace() {
    switch (kind_) {
    case Kind::Unnamed:
        LinkUnnamed();
        return;
    case Kind::Named:
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
            throw FileWriteFailure(Stage::Create, errno);
        }
        return;
    case Kind::InPlace:
        return;
    }
}

void AtomicFileWriter::LinkUnnamed() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    // A link never replaces a file, so a new target takes the file's name directly ...
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return;
    }
    if (errno != EEXIST) {
        throw FileWriteFailure(Stage::Create, errno);
    }
    // ... and an existing one is replaced by a rename from a short name, kept for as short a
    // time as the two calls take.
    std::string name;
    int slot = -1;
    const int linked =
        MakeUnderHiddenName(FolderOf(target_), name, slot, [&](const std::string& candidate) {
            return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(),
                            AT_SYMLINK_FOLLOW) == 0
                       ? 0
                       : errno;
        });
    if (linked != 0) {
        throw FileWriteFailure(Stage::Create, linked);
    }
    const bool renamed = ::rename(name.c_str(), target_.c_str()) == 0;
    const int error = errno;
    if (!renamed) {
        ::unlink(name.c_str());
    }
    pendingNames.Forget(slot);
    if (!renamed) {
        throw FileWriteFailure(Stage::Create, error);
    }
}

void WriteFileAtomically(const std::string& path,
                         std::initializer_list<std::span<const std::uint8_t>> parts) {
    AtomicFileWriter file(path);
    std::uint64_t offset = 0;
    for (const auto& part : parts) {
        file.WriteAt(offset, part);
        offset += part.size();
    }
    file.Commit();
}

bool NamesReplaceableFile(const std::string& path) {
    try {
        struct stat existing {};
        bool exists = false;
        return IsReplaceable(ResolveLinks(path), existing, exists);
    } catch (const FileWriteFailure&) {
        // The writer reports what is wrong with the path.
        return true;
    }
}

void RemoveTemporaryFiles() noexcept {
    pendingNames.RemoveAll();
}

} // namespace kelvaro
