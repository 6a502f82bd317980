#include "app/CommandLine.h"

#include <sys/stat.h>

namespace kelvaro::app {
namespace {

// Only the last three characters count: no dot is needed, and the case must match.
bool IsExistingFileEndingIn(const std::string& path, const std::string& ending) {
    if (!path.ends_with(ending)) {
        return false;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::vector<std::string> ProgramArguments(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int index = 1; index < argc; ++index) {
        arguments.emplace_back(argv[index]);
    }
    return arguments;
}

bool IsScriptFile(const std::string& path) {
    return IsExistingFileEndingIn(path, "kvs");
}

bool IsPresetFile(const std::string& path) {
    return IsExistingFileEndingIn(path, "kvr");
}

} // namespace kelvaro::app
