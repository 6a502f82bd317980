// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsKey.h"

#include "XdgFolders.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvaro::shell {

namespace {

// Errors that say nothing about the folder: the process or the system is short of something for
// the moment, or a signal came. The next start will most likely open it.
bool IsTransient(int error) {
    return error == EMFILE || error == ENFILE || error == ENOMEM || error == EIO || error == EINTR;
}

// Removes the settings entry `name` of the folder `parent` where that takes nothing else with
// it: a file or a link in the folder's place (the link itself, never what it leads to), or the
// folder only while it is empty, as the system removes no other.
void RemoveEmptyEntry(int parent, const char* name) {
    if (::unlinkat(parent, name, 0) != 0 && (errno == EISDIR || errno == EPERM)) {
        ::unlinkat(parent, name, AT_REMOVEDIR);
    }
}

} // namespace

std::string SettingsFolder() {
    return ConfigHome() + "/KVR";
}

SettingsKeyOpening OpenSettingsKey() {
    const std::string path = SettingsFolder();
    struct stat entry {};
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
    if (IsTransient(errno)) {
        return SettingsKeyOpening::Reset;
    }
    const int parent = ::open(ConfigHome().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent >= 0) {
        RemoveEmptyEntry(parent, "KVR");
        ::close(parent);
    }
    return SettingsKeyOpening::Reset;
}

void CreateSettingsKey() {
    MakeFolders(SettingsFolder());
}

} // namespace kelvaro::shell
