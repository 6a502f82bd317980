// SPDX-License-Identifier: GPL-3.0-or-later
#include "XdgFolders.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace kelvaro::shell {

namespace {

// A variable that is unset, empty or not an absolute path is ignored, as the conventions say.
std::string AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? value : "";
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

} // namespace

std::string ConfigHome() {
    const std::string value = AbsoluteFromEnvironment("XDG_CONFIG_HOME");
    return value.empty() ? HomeFolder() + "/.config" : value;
}

std::string DataHome() {
    const std::string value = AbsoluteFromEnvironment("XDG_DATA_HOME");
    return value.empty() ? HomeFolder() + "/.local/share" : value;
}

std::vector<std::string> DataFolders() {
    const char* value = std::getenv("XDG_DATA_DIRS");
    const std::string list = value && value[0] ? value : "/usr/local/share:/usr/share";
    std::vector<std::string> folders;
    std::size_t begin = 0;
    while (begin <= list.size()) {
        // The last item has no colon after it, so its end is the list's size. Empty and relative
        // items are dropped: "/a::b:/c" gives "/a" and "/c".
        const std::size_t end = std::min(list.find(':', begin), list.size());
        if (end > begin && list[begin] == '/') {
            folders.push_back(list.substr(begin, end - begin));
        }
        begin = end + 1;
    }
    return folders;
}

bool MakeFolders(const std::string& path) {
    // The search starts at 1 to skip the root: "/a/b" makes "/a", then "/a/b", where no slash is
    // left and the prefix is the whole path.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    // EEXIST also comes from a plain file of that name, so the final type is checked here.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace kelvaro::shell
