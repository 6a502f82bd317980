// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/Samples.h"
#include "support/SinkMonitor.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>

namespace kelvaro::test_support {

// What a device played, taken from outside the program: the null sink's monitor of a sound
// server, or the record of the null device.
class Capture {
public:
    virtual ~Capture() = default;
    // Ends the capture (after what was played has arrived) and returns its samples.
    virtual Samples Finish() = 0;
};

// Everything the sink's monitor hears from construction until Finish. The constructor returns
// once the monitor flows and the sink has settled (a test failure when it gives nothing), so that
// a stream started then is heard from its first sample.
class MonitorCapture final : public Capture {
public:
    explicit MonitorCapture(std::chrono::milliseconds latency = std::chrono::milliseconds(100),
                            const MonitorFormat& format = {});
    Samples Finish() override;

private:
    std::mutex mutex_;
    std::condition_variable flowing_;
    Samples heard_;
    bool anyRead_ = false;
    std::optional<SinkMonitor> monitor_; // last: it reads into heard_ until Finish or the end
};

// Points the null device's record (KELVARO_AUDIO_RECORD) at `file` until the object goes.
class RecordCapture final : public Capture {
public:
    explicit RecordCapture(std::filesystem::path file);
    ~RecordCapture() override;
    Samples Finish() override;

private:
    std::filesystem::path file_;
};

// Where a capture sounds, for servers that convert what they play (rate, format, channels),
// where nothing is exact but the envelope: the first and the last sample louder than a fiftieth
// of the loudest, and the longest run of quieter ones between them. A tone of the program's
// lowest sweep frequency (100 Hz) stays that quiet for 64 us around each zero: a run of 1 ms
// is a hole.
struct Sounding {
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t longestQuiet = 0;
    bool any = false;
};
Sounding SoundingOf(const Samples& samples);

} // namespace kelvaro::test_support
