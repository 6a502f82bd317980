#pragma once

#include "audio/WaveOut.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kelvaro::audio::testing {

using Samples = std::vector<std::int16_t>;

// A sound server of one test program alone, so that stopping it touches no other test: started
// and stopped by sound-server.sh in `folder`.
class PrivateServer {
public:
    explicit PrivateServer(std::filesystem::path folder, std::string kind = "pulse");
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    // True when the server runs, or when it has stopped.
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

// When KELVARO_TEST_SOUND_SERVER names the folder of a server that sound-server.sh started,
// points this process's sound clients at it: its runtime folder, and its home for the cookie.
void UseTestSoundServer();

Samples SamplesOf(std::span<const std::uint8_t> bytes);
Samples ReadSamples(const std::filesystem::path& file);

// What a device played, taken from outside the program: the null sink's monitor of the test
// sound server, or the record of the null device.
class Capture {
public:
    virtual ~Capture() = default;
    // Ends the capture (after what was played has arrived) and returns its samples.
    virtual Samples Finish() = 0;
};

// Records the monitor of the server's "kvnull" sink with parec, from Start until Finish.
class MonitorCapture final : public Capture {
public:
    explicit MonitorCapture(std::filesystem::path file);
    ~MonitorCapture() override;
    Samples Finish() override;

private:
    std::filesystem::path file_;
    pid_t pid_ = -1;
};

// Points the null device's record at a file of its own.
class RecordCapture final : public Capture {
public:
    explicit RecordCapture(std::filesystem::path file);
    ~RecordCapture() override;
    Samples Finish() override;

private:
    std::filesystem::path file_;
};

// The captured sound, from the first sample that is not silence to the last, must be `block`
// played over and over: exactly `passes` times when given, else any length of at least
// `minimumPasses` whole passes (a loop cut off by a reset). The capture is aligned on the
// block's first non-zero sample, never on a short match.
::testing::AssertionResult HoldsRepeats(const Samples& captured, const Samples& block,
                                        std::optional<std::uint64_t> passes,
                                        std::uint64_t minimumPasses = 0);

// Polls the done bit every 10 ms for at most `limitMs`.
bool WaitDone(const WaveHeader& header, int limitMs);

} // namespace kelvaro::audio::testing
