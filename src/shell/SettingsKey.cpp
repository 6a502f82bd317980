/*
 * Treats a folder's existence as the settings key. Opening sorts what is found into four outcomes
 * and clears an entry that is no usable folder; creating makes the folder again. Removal works
 * relative to open folder descriptors, not on whole paths.
 */
#include "SettingsKey.h"

#include "XdgFolders.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvaro::shell {

namespace {

// Removes the entry `name` of the folder `parent`: a file or link by itself, a folder with its
// content. Links are removed, never followed.
void RemoveEntry(int parent, const char* name) {
    // A folder fails with EISDIR or EPERM and goes on below; any other error ends the attempt.
    if (::unlinkat(parent, name, 0) == 0 || (errno != EISDIR && errno != EPERM)) {
        return;
    }
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        return;
    }
    // On success the stream owns the descriptor and closes it, so only the other branch closes it
    // directly.
    if (DIR* entries = ::fdopendir(folder)) {
        while (const dirent* entry = ::readdir(entries)) {
            const std::string child = entry->d_name;
            if (child != "." && child != "..") {
                RemoveEntry(::dirfd(entries), child.c_str());
            }
        }
        ::closedir(entries);
    } else {
        ::close(folder);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

} // namespace

std::string SettingsFolder() {
    return ConfigHome() + "/KVR";
}

SettingsKeyOpening OpenSettingsKey() {
    const std::string path = SettingsFolder();
    struct stat entry {};
    // lstat does not follow links, so a broken link counts as present and not as missing.
    if (::lstat(path.c_str(), &entry) != 0) {
        return SettingsKeyOpening::Missing;
    }
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::close(folder);
        return SettingsKeyOpening::Opened;
    }
    if (errno == EACCES || errno == EPERM) {
        return SettingsKeyOpening::Unreadable;
    }
    const int parent = ::open(ConfigHome().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent >= 0) {
        // The name must match the last part of SettingsFolder.
        RemoveEntry(parent, "KVR");
        ::close(parent);
    }
    return SettingsKeyOpening::Reset;
}

void CreateSettingsKey() {
    MakeFolders(SettingsFolder());
}

} // namespace kelvaro::shell
