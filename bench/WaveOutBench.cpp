// SPDX-License-Identifier: GPL-3.0-or-later
// How fast the sound device answers, on a private sound server with a null sink (the kind in
// KELVARO_BENCH_SERVER): the time from Open to the first sample at the sink's monitor, on a new
// stream (cold: the device's last stream has lingered out) and on a warm one (the device was
// closed a moment before), and the time from Reset to the last sample; then kelvaro-render --play
// from its start to its first sample, and stopped at random moments. The monitor is read by parec;
// a sample's time is its arrival less the samples after it in the same read, so the figures include
// parec's own delivery delay (a few ms at most).

#include "SoundBench.h"
#include "audio/WaveOut.h"
#include "signal/Synthesis.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using kelvaro::bench::Clock;
using namespace std::chrono_literals;

// Keeps the times of the first and last sound the sink's monitor heard.
class Monitor {
public:
    Monitor()
        : reader_([this](auto samples, auto arrived) { Heard(samples, arrived); },
                  kelvaro::bench::kMonitorLatency) {}

    void Clear() {
        std::lock_guard lock(mutex_);
        first_.reset();
        firstArrival_.reset();
        last_.reset();
    }
    // When the read that held the first sound arrived: the first sample's time at the latest.
    std::optional<Clock::time_point> FirstArrival() {
        std::lock_guard lock(mutex_);
        return firstArrival_;
    }
    std::optional<Clock::time_point> First() {
        std::lock_guard lock(mutex_);
        return first_;
    }
    std::optional<Clock::time_point> Last() {
        std::lock_guard lock(mutex_);
        return last_;
    }

private:
    void Heard(std::span<const std::int16_t> samples, Clock::time_point arrived) {
        const auto timeOf = [&](std::size_t i) {
            return arrived -
                   std::chrono::microseconds((samples.size() - 1 - i) * 1'000'000 / 44100);
        };
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (samples[i] != 0) {
                if (!first_) {
                    first_ = timeOf(i);
                    firstArrival_ = arrived;
                }
                last_ = timeOf(i);
            }
        }
    }

    std::mutex mutex_;
    std::optional<Clock::time_point> first_;
    std::optional<Clock::time_point> firstArrival_;
    std::optional<Clock::time_point> last_;
    kelvaro::test_support::SinkMonitor reader_; // last: it reads until it is destroyed
};

struct Tone {
    Tone() {
        kelvaro::SynthesizeTone(kelvaro::ReadToneRequest({}), stream);
        header.data = stream.Bytes().data();
        header.bufferLength = static_cast<std::uint32_t>(stream.Size());
    }
    kelvaro::SignalStream stream;
    kelvaro::audio::WaveHeader header;
};

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

Monitor* monitor = nullptr;

// ON as the window does it: from Open to the first sample heard, `pause` after the device's last
// Close; open_ms is the Open alone, arrival_ms the time until the read that held the first
// sample arrived (the latest the sample can have been heard).
void OnToFirstSample(benchmark::State& state, Clock::duration pause) {
    Tone tone;
    for (auto _ : state) {
        std::this_thread::sleep_for(pause);
        const auto opened = Clock::now();
        kelvaro::audio::WaveOut device;
        device.Open(kelvaro::audio::DeviceId{}, kelvaro::audio::WaveFormat{});
        kelvaro::audio::FillHeader(tone.header, tone.stream.Bytes(), kelvaro::audio::kLoopForever);
        device.Prepare(tone.header);
        monitor->Clear();
        const auto written = Clock::now();
        device.Write(tone.header);
        while (!monitor->First() && Clock::now() - written < 2s) {
            std::this_thread::sleep_for(1ms);
        }
        state.SetIterationTime(
            Seconds(std::max(monitor->First().value_or(written), opened) - opened));
        state.counters["open_ms"] = 1000 * Seconds(written - opened);
        state.counters["arrival_ms"] =
            1000 * Seconds(monitor->FirstArrival().value_or(written) - opened);
        device.Close();
    }
}

// Longer than the linger of a closed device's stream.
constexpr auto kStreamGone = 3500ms;
constexpr auto kStreamWarm = 100ms;

void ResetToSilence(benchmark::State& state) {
    Tone tone;
    for (auto _ : state) {
        kelvaro::audio::WaveOut device;
        device.Open(kelvaro::audio::DeviceId{}, kelvaro::audio::WaveFormat{});
        kelvaro::audio::FillHeader(tone.header, tone.stream.Bytes(), kelvaro::audio::kLoopForever);
        device.Prepare(tone.header);
        device.Write(tone.header);
        std::this_thread::sleep_for(400ms);
        const auto reset = Clock::now();
        device.Reset();
        std::this_thread::sleep_for(300ms);
        state.SetIterationTime(Seconds(std::max(monitor->Last().value_or(reset), reset) - reset));
        device.Close();
    }
}

// Starts `kelvaro-render --play --loop` and returns its pid.
pid_t StartRenderPlay() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        const char* const argv[] = {KELVARO_RENDER_PATH, "--play", "--loop", nullptr};
        ::execv(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    return pid;
}

// From the start of a kelvaro-render --play process to its first sample at the sink.
void RenderPlayToFirstSample(benchmark::State& state) {
    for (auto _ : state) {
        monitor->Clear();
        const auto started = Clock::now();
        const pid_t pid = StartRenderPlay();
        while (!monitor->FirstArrival() && Clock::now() - started < 2s) {
            std::this_thread::sleep_for(200us);
        }
        state.SetIterationTime(Seconds(monitor->FirstArrival().value_or(started) - started));
        ::kill(pid, SIGINT);
        ::waitpid(pid, nullptr, 0);
        std::this_thread::sleep_for(100ms);
    }
}

// kelvaro-render --play stopped by SIGINT or SIGTERM at a random moment of its first 150 ms,
// 150 times: every run must end by its own exit or by the signal's default action (before the
// program has set up its handlers), never by a crash. Reported: the runs that crashed.
void RenderPlayStops(benchmark::State& state) {
    std::mt19937 random(1);
    std::uniform_int_distribution<int> delayUs(0, 150'000);
    for (auto _ : state) {
        int crashes = 0;
        for (int run = 0; run < 150; ++run) {
            const int stop = run % 2 == 0 ? SIGINT : SIGTERM;
            const pid_t pid = StartRenderPlay();
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
            ::kill(pid, stop);
            int status = 0;
            ::waitpid(pid, &status, 0);
            const bool orderly = (WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
                                 (WIFSIGNALED(status) && WTERMSIG(status) == stop);
            crashes += orderly ? 0 : 1;
        }
        state.counters["crashes"] = crashes;
    }
}

BENCHMARK_CAPTURE(OnToFirstSample, cold, kStreamGone)->Apply(kelvaro::bench::LatencyRuns);
BENCHMARK_CAPTURE(OnToFirstSample, warm, kStreamWarm)->Apply(kelvaro::bench::LatencyRuns);
BENCHMARK(ResetToSilence)->Apply(kelvaro::bench::LatencyRuns);
BENCHMARK(RenderPlayToFirstSample)->Apply(kelvaro::bench::LatencyRuns);
BENCHMARK(RenderPlayStops)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    kelvaro::bench::PrivateSoundServer server("kelvaro-bench");
    if (!server.Started()) {
        return 1;
    }
    {
        benchmark::Initialize(&argc, argv);
        Monitor capture;
        monitor = &capture;
        std::this_thread::sleep_for(300ms);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    return server.Stop() ? 0 : 1;
}
