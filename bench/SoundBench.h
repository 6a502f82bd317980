// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the sound benchmarks share: a private sound server with a null sink for the run (PulseAudio
// or PipeWire) and how their latencies are run and reported. The sink's monitor is read by the
// tests' SinkMonitor.

#include "support/SinkMonitor.h"
#include "support/SoundServer.h"
#include "support/TemporaryFolder.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <string_view>

namespace kelvaro::bench {

using Clock = test_support::SinkMonitor::Clock;

// What the benchmarks' monitor readers ask of the server: the shortest latency, so that a
// sample's arrival is close to its time at the sink.
inline constexpr std::chrono::milliseconds kMonitorLatency{1};

// Twenty single runs of a latency timed by hand, reported in milliseconds as their mean,
// median and spread and their worst: a sound device's latency is judged by its worst case.
void LatencyRuns(benchmark::internal::Benchmark* benchmark);

// Starts the tests' private sound server of the kind KELVARO_BENCH_SERVER names (any kind of
// tests/audio/sound-server.sh; "pulse" by default) in a folder of its own under the temporary
// folder, and points this process's sound clients at it (XDG_RUNTIME_DIR, HOME; KELVARO_AUDIO
// unset).
class PrivateSoundServer {
public:
    explicit PrivateSoundServer(std::string_view name);

    bool Started() const { return started_; }
    // Stops the server by its pids; true when it stopped cleanly.
    bool Stop();

private:
    test_support::TemporaryFolder folder_;
    test_support::PrivateServer server_;
    bool started_ = false;
};

} // namespace kelvaro::bench
