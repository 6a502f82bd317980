// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileTypes.h"

#include "DesktopEntry.h"
#include "MimeAppsList.h"
#include "MimeDatabase.h"
#include "RegistryError.h"
#include "XdgFolders.h"
#include "base/AtomicFile.h"
#include "base/Bytes.h"
#include "base/InputFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kelvaro::shell {

namespace {

constexpr const char* kPackageName = "kelvaro.xml";
constexpr const char* kDesktopEntryName = "kelvaro.desktop";

std::string MimePackage() {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type=")") +
           kScriptType + R"(">
    <comment>Script</comment>
    <glob pattern="*.kvs" case-sensitive="true"/>
  </mime-type>
  <mime-type type=")" +
           kPresetType + R"(">
    <comment>Preset</comment>
    <glob pattern="*.kvr" case-sensitive="true"/>
  </mime-type>
</mime-info>
)";
}

// The file's bytes, or nothing when it does not exist. A file that is there but cannot be read
// raises, so that it is never replaced by a text made without it.
std::optional<std::string> ReadIfPresent(const std::string& path) {
    try {
        return ReadWholeFile(path);
    } catch (const FileReadFailure& failure) {
        if (failure.error == ENOENT) {
            return std::nullopt;
        }
        throw RegistryError("");
    }
}

// Writes one file of the registration, creating its folder, unless it holds `text` already.
void WriteRegistrationFile(const std::string& folder, const std::string& name,
                           const std::string& text) {
    if (!MakeFolders(folder)) {
        throw RegistryError("");
    }
    const std::string path = folder + "/" + name;
    // A missing file gives nullopt, which equals no text, not even an empty one, so it is still
    // written.
    if (ReadIfPresent(path) == text) {
        return;
    }
    try {
        WriteFileAtomically(path, {BytesOfText(text)});
    } catch (const FileWriteFailure&) {
        throw RegistryError("");
    }
}

enum class ToolOutcome { NotInstalled, Succeeded, Failed };

// Runs a tool of the desktop on one folder, with its output thrown away.
ToolOutcome RunTool(const char* tool, const std::string& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are the tool's standard output and error; both are redirected in the
    // child only.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // argv needs writable character pointers, so both texts are copied into locals that live
    // through the call.
    std::string program = tool;
    std::string argument = folder;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, tool, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // The tool is looked up through PATH, and ENOENT is kept apart so that callers can accept
        // a desktop without it.
        return spawned == ENOENT ? ToolOutcome::NotInstalled : ToolOutcome::Failed;
    }
    int status = 0;
    // A signal can interrupt the wait while the tool still runs, so EINTR waits again for the same
    // process.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return ToolOutcome::Failed;
        }
    }
    // A tool ended by a signal has no exit status and counts as failed, like one that exits with
    // anything but 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ToolOutcome::Succeeded
                                                         : ToolOutcome::Failed;
}

// The first Exec line of a desktop entry's text, or "" when it has none.
std::string ExecLine(const std::string& entry) {
    const std::string key = "Exec=";
    for (std::size_t start = 0; start < entry.size();) {
        const std::size_t end = std::min(entry.find('\n', start), entry.size());
        if (entry.compare(start, key.size(), key) == 0) {
            return entry.substr(start, end - start);
        }
        start = end + 1;
    }
    return "";
}

// True when a data folder of the system holds a desktop entry of the program's id, as an
// installed package does.
bool SystemHasDesktopEntry() {
    for (const std::string& folder : DataFolders()) {
        struct stat info {};
        const std::string path = folder + "/applications/" + kDesktopEntryName;
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            return true;
        }
    }
    return false;
}

// True when the entry's Exec starts the program at `programPath`. No entry starts a path that
// no entry can hold.
bool StartsProgram(const std::string& entry, const std::string& programPath) {
    try {
        return ExecLine(entry) == ExecLine(DesktopEntryText(programPath));
    } catch (const ProgramPathError&) {
        return false;
    }
}

// With the types known, a user's desktop entry that starts another program (an older build, a
// copy moved away) is made to start this one; where the system has an entry of the same id, it
// is removed instead, so that the installed program opens the files. An entry that starts this
// program, and the other files of a registration, are left as they are.
void FollowThisProgram(const std::string& programPath) {
    const std::string applications = DataHome() + "/applications";
    const std::string path = applications + "/" + kDesktopEntryName;
    const std::optional<std::string> current = ReadIfPresent(path);
    if (!current || StartsProgram(*current, programPath)) {
        return;
    }
    if (SystemHasDesktopEntry()) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            throw RegistryError("");
        }
    } else {
        WriteRegistrationFile(applications, kDesktopEntryName, DesktopEntryText(programPath));
    }
    RunTool("update-desktop-database", applications);
}

// With the types known, the user's own MIME package, when there is one, is brought to this
// program's text (an earlier version's globs matched any case) and the database rebuilt.
void RefreshUserPackage() {
    const std::string mime = DataHome() + "/mime";
    const std::optional<std::string> current = ReadIfPresent(mime + "/packages/" + kPackageName);
    if (!current || *current == MimePackage()) {
        return;
    }
    WriteRegistrationFile(mime + "/packages", kPackageName, MimePackage());
    if (RunTool("update-mime-database", mime) == ToolOutcome::Failed) {
        throw RegistryError("");
    }
}

} // namespace

bool IsScriptTypeRegistered() {
    std::vector<std::string> folders = {DataHome()};
    const std::vector<std::string> system = DataFolders();
    // The user's own data folder is searched first, then the system's; one match in either is
    // enough.
    folders.insert(folders.end(), system.begin(), system.end());
    for (const std::string& folder : folders) {
        if (MimeDatabaseMapsSuffix(folder + "/mime", ".kvs")) {
            return true;
        }
    }
    return false;
}

void RegisterFileTypes(const std::string& programPath) {
    if (IsScriptTypeRegistered()) {
        RefreshUserPackage();
        FollowThisProgram(programPath);
        return;
    }
    const std::string entry = DesktopEntryText(programPath);
    const std::string mime = DataHome() + "/mime";
    const std::string applications = DataHome() + "/applications";
    WriteRegistrationFile(mime + "/packages", kPackageName, MimePackage());
    WriteRegistrationFile(applications, kDesktopEntryName, entry);
    const std::string config = ConfigHome();
    const std::string list = ReadIfPresent(config + "/mimeapps.list").value_or("");
    WriteRegistrationFile(
        config, "mimeapps.list",
        WithDefaultApplication(list, {kScriptType, kPresetType}, kDesktopEntryName));
    if (RunTool("update-mime-database", mime) == ToolOutcome::Failed) {
        throw RegistryError("");
    }
    RunTool("update-desktop-database", applications);
}

std::string ProgramFilePath() {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) {
            return "";
        }
        // readlink cuts a long path silently and adds no NUL, so a full buffer may hold only part
        // of it. A path of 256 bytes fills the first buffer exactly, and is read again into 512,
        // where 256 < 512 proves it whole.
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace kelvaro::shell
