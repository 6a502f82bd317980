// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <sys/types.h>
#include <thread>

namespace kelvaro::test_support {

// What parec reads and how: by default the "kvnull" sink's monitor, mono 16-bit at 44100 Hz.
struct MonitorFormat {
    std::string source = "kvnull.monitor";
    std::string format = "s16le";
    unsigned rate = 44100;
    unsigned channels = 1;
};

// Reads the monitor of a sink of the sound server through parec (MonitorFormat), as pairs of
// little-endian bytes (the samples of the default format), on a thread of its own, from
// construction until destruction, and hands every read to `onRead` on that thread with the time it
// arrived. A sample's time is that arrival less the samples after it in the same read, so figures
// taken from it include parec's delivery delay (a few ms at most). `latency` is what parec asks of
// the server: short for timing, longer for a capture that must not lose a sample on a busy machine.
// parec's messages go to this process's stderr.
class SinkMonitor {
public:
    using Clock = std::chrono::steady_clock;
    using OnRead =
        std::function<void(std::span<const std::int16_t> samples, Clock::time_point arrived)>;

    SinkMonitor(OnRead onRead, std::chrono::milliseconds latency, const MonitorFormat& format = {});
    ~SinkMonitor();
    SinkMonitor(const SinkMonitor&) = delete;
    SinkMonitor& operator=(const SinkMonitor&) = delete;

    // False when parec could not be started; nothing is read then.
    bool Started() const { return pid_ > 0; }

private:
    void ReadLoop();

    OnRead onRead_;
    pid_t pid_ = -1;
    int fd_ = -1;
    std::thread reader_;
};

} // namespace kelvaro::test_support
