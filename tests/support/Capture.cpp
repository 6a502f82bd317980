// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Capture.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace kelvaro::test_support {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

MonitorCapture::MonitorCapture(std::chrono::milliseconds latency, const MonitorFormat& format) {
    monitor_.emplace(
        [this](std::span<const std::int16_t> samples, SinkMonitor::Clock::time_point) {
            std::lock_guard lock(mutex_);
            heard_.insert(heard_.end(), samples.begin(), samples.end());
            anyRead_ = true;
            flowing_.notify_all();
        },
        latency, format);
    // The monitor gives silence while nothing plays: once it flows, the capture runs.
    std::unique_lock lock(mutex_);
    if (!flowing_.wait_for(lock, 3s, [this] { return anyRead_; })) {
        ADD_FAILURE() << "the monitor gives nothing";
    }
    lock.unlock();
    // A sink that a monitor has just joined takes a moment to settle its latency; a stream that
    // starts in that moment is played, but its first 10-15 ms do not reach the monitor.
    std::this_thread::sleep_for(200ms);
}

Samples MonitorCapture::Finish() {
    if (monitor_) {
        // Let the monitor deliver the last samples played before the capture ends.
        std::this_thread::sleep_for(300ms);
        monitor_.reset();
    }
    return heard_;
}

RecordCapture::RecordCapture(fs::path file) : file_(std::move(file)) {
    fs::remove(file_);
    ::setenv("KELVARO_AUDIO_RECORD", file_.c_str(), 1);
}

RecordCapture::~RecordCapture() {
    ::unsetenv("KELVARO_AUDIO_RECORD");
}

Samples RecordCapture::Finish() {
    return ReadSamples(file_).value_or(Samples{});
}

Sounding SoundingOf(const Samples& samples) {
    int loudest = 0;
    for (const std::int16_t sample : samples) {
        loudest = std::max(loudest, std::abs(int{sample}));
    }
    const int quiet = loudest / 50;
    Sounding sounding;
    std::size_t quietSince = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(int{samples[i]}) <= quiet) {
            continue;
        }
        if (!sounding.any) {
            sounding.first = i;
            sounding.any = true;
        } else {
            sounding.longestQuiet = std::max(sounding.longestQuiet, i - quietSince);
        }
        sounding.last = i;
        quietSince = i + 1;
    }
    return sounding;
}

} // namespace kelvaro::test_support
