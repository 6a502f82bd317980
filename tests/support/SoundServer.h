// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kelvaro::test_support {

// A private sound server with the null sink "kvnull", started and stopped by sound-server.sh in
// `folder`: of one test program alone, so that stopping it touches no other test. `kind` is
// "pulse" or "pipewire".
class PrivateServer {
public:
    explicit PrivateServer(std::filesystem::path folder, std::string kind = "pulse");
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    // True when the server runs, or when it has stopped (by its pids, its folder removed).
    bool Start();
    bool Stop();
    // Stops every process of the server where it stands (SIGSTOP), or lets them go on (SIGCONT):
    // a server that owes its clients answers for a while.
    void Freeze(bool frozen) const;
    // The settings that point a client at it: XDG_RUNTIME_DIR=... and HOME=...
    std::vector<std::string> Environment() const;
    // Points this process's clients at it.
    void UseInThisProcess() const;

private:
    std::filesystem::path folder_;
    std::string kind_;
};

// What `pactl ARGUMENTS` prints, its last line end left out; an empty text when it fails.
// It asks the server this process's clients are pointed at.
std::string Pactl(const std::string& arguments);

// Runs the program's tests with a private server of `kind` of their own, in a temporary folder
// named after `name`; `server` points to it while they run, and this process's clients are
// pointed at it (KELVARO_AUDIO unset). The tests start it; it is stopped after the last. Returns
// what RUN_ALL_TESTS returns.
int RunTestsWithOwnServer(int argc, char** argv, const std::string& name, const std::string& kind,
                          PrivateServer*& server);

// When KELVARO_TEST_SOUND_SERVER names the folder of a server that sound-server.sh started,
// points this process's sound clients at it: its runtime folder, and its home for the cookie.
void UseTestSoundServer();

} // namespace kelvaro::test_support
