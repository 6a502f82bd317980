#pragma once

// What the sound benchmarks share: a private sound server with a null sink for the run (PulseAudio
// or PipeWire), a reader of that sink's monitor, and how their latencies are run and reported.

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <sys/types.h>
#include <thread>

namespace kelvaro::bench {

using Clock = std::chrono::steady_clock;

// Twenty single runs of a latency timed by hand, reported in milliseconds as their mean,
// median and spread and their worst: a sound device's latency is judged by its worst case.
void LatencyRuns(benchmark::internal::Benchmark* benchmark);

enum class ServerKind { Pulse, PipeWire };

// The kind that KELVARO_BENCH_SERVER names ("pulse", the default, or "pipewire").
ServerKind ChosenServerKind();

// Starts the tests' private sound server of the given kind in a folder of its own under the
// temporary folder and points this process's sound clients at it (XDG_RUNTIME_DIR, HOME;
// KELVARO_AUDIO unset).
class PrivateSoundServer {
public:
    explicit PrivateSoundServer(const std::string& name, ServerKind kind = ServerKind::Pulse);
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    bool Started() const { return started_; }
    // Stops the server by its pids and removes its folder; true when it stopped cleanly.
    bool Stop();

private:
    std::filesystem::path folder_;
    bool started_ = false;
};

// Reads the null sink's monitor through parec, on a thread of its own, and hands every read to
// `onRead` with the time it arrived. A sample's time is that arrival less the samples after it
// in the same read, so figures taken from it include parec's delivery delay (a few ms at most).
class SinkMonitor {
public:
    using OnRead =
        std::function<void(std::span<const std::int16_t> samples, Clock::time_point arrived)>;

    explicit SinkMonitor(OnRead onRead);
    ~SinkMonitor();
    SinkMonitor(const SinkMonitor&) = delete;
    SinkMonitor& operator=(const SinkMonitor&) = delete;

private:
    void ReadLoop();

    OnRead onRead_;
    pid_t pid_ = -1;
    int fd_ = -1;
    std::thread reader_;
};

} // namespace kelvaro::bench
