// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SoundServer.h"

#include "support/TemporaryFolder.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/types.h>

namespace kelvaro::test_support {

namespace fs = std::filesystem;

namespace {

// Runs sound-server.sh with its arguments, its output thrown away; true when it exits with 0.
bool RunServerScript(const std::string& arguments) {
    const std::string line =
        std::string(KELVARO_SOUND_SERVER_SCRIPT) + " " + arguments + " >/dev/null";
    // Only standard output is discarded, so the script's error messages still appear.
    return std::system(line.c_str()) == 0;
}

// Changes the environment of the whole process, so programs it starts later, such as pactl,
// inherit the settings too.
void PointClientsAt(const fs::path& folder) {
    ::setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    ::setenv("HOME", (folder / "home").c_str(), 1);
}

} // namespace

PrivateServer::PrivateServer(fs::path folder, std::string kind)
    : folder_(std::move(folder)), kind_(std::move(kind)) {}

// Runs the stop script even if Start was never called or Stop has already run, and drops its
// result.
PrivateServer::~PrivateServer() {
    Stop();
}

bool PrivateServer::Start() {
    return RunServerScript("start " + folder_.string() + " " + kind_);
}

bool PrivateServer::Stop() {
    return RunServerScript("stop " + folder_.string());
}

void PrivateServer::Freeze(bool frozen) const {
    std::ifstream pids(folder_ / "pids");
    pid_t pid = 0;
    std::string name;
    // Each entry is a process id followed by a name, which is read just to get past it. If the
    // file cannot be opened, no signal is sent.
    while (pids >> pid >> name) {
        ::kill(pid, frozen ? SIGSTOP : SIGCONT);
    }
}

std::vector<std::string> PrivateServer::Environment() const {
    return {"XDG_RUNTIME_DIR=" + (folder_ / "runtime").string(),
            "HOME=" + (folder_ / "home").string()};
}

void PrivateServer::UseInThisProcess() const {
    PointClientsAt(folder_);
}

std::string Pactl(const std::string& arguments) {
    std::string text;
    if (std::FILE* pipe = ::popen(("pactl " + arguments + " 2>/dev/null").c_str(), "r")) {
        std::array<char, 256> chunk{};
        // A line longer than 255 characters arrives in pieces, which are joined here.
        while (std::fgets(chunk.data(), chunk.size(), pipe)) {
            text += chunk.data();
        }
        // A failing pactl may have printed something already; clearing it lets callers take an
        // empty text as failure.
        if (::pclose(pipe) != 0) {
            text.clear();
        }
    }
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

int RunTestsWithOwnServer(int argc, char** argv, const std::string& name, const std::string& kind,
                          PrivateServer*& server) {
    const TemporaryFolder folder(name);
    // Declared after `folder`, so it is destroyed first and its last Stop runs while `folder`
    // still exists.
    PrivateServer own(folder.path() / "server", kind);
    server = &own;
    // This sets the environment but starts no server; a test has to call Start through `server`.
    own.UseInThisProcess();
    ::unsetenv("KELVARO_AUDIO");
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    own.Stop();
    // `own` ends with this function, so the caller's pointer must not outlast it.
    server = nullptr;
    return result;
}

void UseTestSoundServer() {
    // Without the variable, the process keeps its current sound settings.
    if (const char* folder = std::getenv("KELVARO_TEST_SOUND_SERVER")) {
        PointClientsAt(folder);
    }
}

} // namespace kelvaro::test_support
