// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kelvaro::app {
namespace {

// Turns the raw arguments into words and answers two questions about them: does a word name an
// existing script or preset file, and does a lone word ask for the help or the version. The entry
// function collects the words, then prints and ends if information was asked for. Otherwise the
// same words go to the command line step, which uses the two file tests. Nothing is kept between
// calls.
constexpr const char* kUsage =
    "Usage: kelvaro [FILE]\n"
    "Opens the window of the audio signal generator.\n"
    "\n"
    "  FILE.kvs       run the script with only its progress window shown, then end\n"
    "  FILE.kvr       load the preset file into the four memory slots and open the window\n"
    "  -h, --help     print this help and end\n"
    "      --version  print the version and end\n"
    "\n"
    "The name must end in \"kvs\" or \"kvr\" in lower case; any other single argument is\n"
    "ignored. Two or more arguments show \"Parameter error\".\n";

constexpr const char* kVersion = "kelvaro " KELVARO_VERSION "\n";

// Only the last three characters count: no dot is needed, and the case must match.
bool IsExistingFileEndingIn(const std::string& path, const std::string& ending) {
    // Checked first, so the file system is asked only about paths with a fitting ending.
    if (!path.ends_with(ending)) {
        return false;
    }
    struct stat info {};
    // A link to a regular file counts, because stat follows links; a failed stat reads as no.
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

InformationRequest InformationRequestOf(const std::vector<std::string>& arguments) {
    // "--help x" is two words, so it gives None here and ends in the "Parameter error" box.
    if (arguments.size() != 1) {
        return InformationRequest::None;
    }
    const std::string& word = arguments.front();
    if (word == "--help" || word == "-h") {
        return InformationRequest::Help;
    }
    return word == "--version" ? InformationRequest::Version : InformationRequest::None;
}

int PrintInformation(InformationRequest request, std::FILE* out, std::FILE* err) {
    // Every request but Help gives the version, so the caller must rule out None first.
    const char* text = request == InformationRequest::Help ? kUsage : kVersion;
    // A buffered write fails only when the buffer is flushed, so the flush is checked too.
    if (std::fputs(text, out) >= 0 && std::fflush(out) == 0) {
        return 0;
    }
    std::fprintf(err, "kelvaro: cannot write to standard output: %s\n", std::strerror(errno));
    return 1;
}

} // namespace kelvaro::app
