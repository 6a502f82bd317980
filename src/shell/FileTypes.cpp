#include "FileTypes.h"

#include "XdgFolders.h"
#include "signal/AtomicFile.h"
#include "signal/Errors.h"

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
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
    <glob pattern="*.kvs"/>
  </mime-type>
  <mime-type type=")" +
           kPresetType + R"(">
    <comment>Preset</comment>
    <glob pattern="*.kvr"/>
  </mime-type>
</mime-info>
)";
}

std::string DesktopEntry(const std::string& programPath) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Kelvaro\n"
           "Comment=Audio signal generator\n"
           "Exec=" +
           QuoteExecProgram(programPath) +
           " %f\n"
           "Icon=kelvaro\n"
           "Terminal=false\n"
           "Categories=AudioVideo;Audio;\n"
           "MimeType=" +
           kScriptType + ";" + kPresetType + ";\n";
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The list with both types made defaults of the program's entry, everything else kept.
std::string WithDefaults(const std::string& list) {
    const std::string section = "[Default Applications]";
    const std::vector<std::string> keys = {kScriptType, kPresetType};
    std::istringstream lines(list);
    std::string out;
    std::string line;
    bool inSection = false;
    bool sectionSeen = false;
    const auto addDefaults = [&] {
        for (const std::string& key : keys) {
            out += key + "=" + kDesktopEntryName + "\n";
        }
    };
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] == '[') {
            if (inSection) {
                addDefaults();
            }
            inSection = line == section;
            sectionSeen = sectionSeen || inSection;
        } else if (inSection) {
            const std::string key = line.substr(0, line.find('='));
            if (key == keys[0] || key == keys[1]) {
                continue;
            }
        }
        out += line + "\n";
    }
    if (inSection) {
        addDefaults();
    }
    if (!sectionSeen) {
        out += section + "\n";
        addDefaults();
    }
    return out;
}

// Writes one file of the registration, creating its folder.
void WriteRegistrationFile(const std::string& folder, const std::string& name,
                           const std::string& text) {
    if (!MakeFolders(folder)) {
        throw RegistryError("");
    }
    try {
        WriteFileAtomically(folder + "/" + name,
                            {{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}});
    } catch (const FileWriteFailure&) {
        throw RegistryError("");
    }
}

// Runs a cache tool of the desktop with a fixed argument, if it is installed; its outcome does
// not matter, as the files it reads are already in place.
void RunIfInstalled(const char* tool, const std::string& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = tool;
    std::string argument = folder;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, tool, &actions, nullptr, argv, environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}

} // namespace

std::string QuoteExecProgram(const std::string& path) {
    if (path.find_first_of("\r\n") != std::string::npos) {
        throw RegistryError("");
    }
    // Quoted only when it holds a reserved character: the simple parsers of some desktops'
    // openers take a plain path but no quotes.
    if (path.find_first_of(" \t\"'\\><~|&;$*?#()`") == std::string::npos) {
        std::string plain;
        for (const char c : path) {
            plain += c == '%' ? std::string("%%") : std::string(1, c);
        }
        return plain;
    }
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            // Escaped once for the quoting and the backslash once more for the string value.
            quoted += c == '\\' ? "\\\\\\\\" : std::string("\\\\") + c;
        } else if (c == '%') {
            quoted += "%%";
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

bool IsScriptTypeRegistered() {
    std::vector<std::string> folders = {DataHome()};
    const std::vector<std::string> system = DataFolders();
    folders.insert(folders.end(), system.begin(), system.end());
    const std::string typeLine = std::string(kScriptType) + "\n";
    for (const std::string& folder : folders) {
        if (Exists(folder + "/mime/packages/" + kPackageName)) {
            return true;
        }
        const std::string types = ReadText(folder + "/mime/types");
        if (types.starts_with(typeLine) || types.find("\n" + typeLine) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void RegisterFileTypes(const std::string& programPath) {
    if (IsScriptTypeRegistered()) {
        return;
    }
    const std::string mime = DataHome() + "/mime";
    const std::string applications = DataHome() + "/applications";
    WriteRegistrationFile(mime + "/packages", kPackageName, MimePackage());
    WriteRegistrationFile(applications, kDesktopEntryName, DesktopEntry(programPath));
    const std::string config = ConfigHome();
    WriteRegistrationFile(config, "mimeapps.list",
                          WithDefaults(ReadText(config + "/mimeapps.list")));
    RunIfInstalled("update-mime-database", mime);
    RunIfInstalled("update-desktop-database", applications);
}

} // namespace kelvaro::shell
