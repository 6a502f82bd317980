// How fast the Qt Multimedia device answers, on a private PulseAudio server with a null sink:
// the time from Write to the first sample at the sink's monitor, and from Reset to the last.
// The monitor is read by parec; a sample's time is its arrival less the samples after it in
// the same read, so the figures include parec's own delivery delay (a few ms at most).

#include "audio/WaveOut.h"
#include "signal/Synthesis.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Reads the monitor continuously and keeps the times of the first and last sound it heard.
class Monitor {
public:
    Monitor() {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            std::abort();
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::dup2(pipeFds[1], 1);
            ::close(pipeFds[0]);
            const char* const argv[] = {"/usr/bin/parec",   "--device=kvnull.monitor",
                                        "--format=s16le",   "--rate=44100",
                                        "--channels=1",     "--raw",
                                        "--latency-msec=1", nullptr};
            ::execv(argv[0], const_cast<char* const*>(argv));
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        fd_ = pipeFds[0];
        reader_ = std::thread([this] { ReadLoop(); });
    }
    ~Monitor() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        reader_.join();
        ::close(fd_);
    }

    void Clear() {
        std::lock_guard lock(mutex_);
        first_.reset();
        last_.reset();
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
    void ReadLoop() {
        std::int16_t samples[4096];
        for (;;) {
            const ssize_t got = ::read(fd_, samples, sizeof samples);
            if (got <= 0) {
                return;
            }
            const auto arrived = Clock::now();
            const std::size_t count = static_cast<std::size_t>(got) / 2;
            const auto timeOf = [&](std::size_t i) {
                return arrived - std::chrono::microseconds((count - 1 - i) * 1'000'000 / 44100);
            };
            std::lock_guard lock(mutex_);
            for (std::size_t i = 0; i < count; ++i) {
                if (samples[i] != 0) {
                    if (!first_) {
                        first_ = timeOf(i);
                    }
                    last_ = timeOf(i);
                }
            }
        }
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::optional<Clock::time_point> first_;
    std::optional<Clock::time_point> last_;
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

void WriteToFirstSample(benchmark::State& state) {
    Tone tone;
    for (auto _ : state) {
        kelvaro::audio::WaveOut device;
        device.Open(kelvaro::audio::DeviceId{}, kelvaro::audio::WaveFormat{});
        tone.header.flags = kelvaro::audio::kHeaderLoopBlock;
        tone.header.loops = kelvaro::audio::kLoopForever;
        device.Prepare(tone.header);
        std::this_thread::sleep_for(100ms);
        monitor->Clear();
        const auto written = Clock::now();
        device.Write(tone.header);
        while (!monitor->First() && Clock::now() - written < 2s) {
            std::this_thread::sleep_for(1ms);
        }
        state.SetIterationTime(Seconds(monitor->First().value_or(written) - written));
        device.Close();
    }
}

void ResetToSilence(benchmark::State& state) {
    Tone tone;
    for (auto _ : state) {
        kelvaro::audio::WaveOut device;
        device.Open(kelvaro::audio::DeviceId{}, kelvaro::audio::WaveFormat{});
        tone.header.flags = kelvaro::audio::kHeaderLoopBlock;
        tone.header.loops = kelvaro::audio::kLoopForever;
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

double Worst(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

BENCHMARK(WriteToFirstSample)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ComputeStatistics("worst", Worst)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ResetToSilence)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ComputeStatistics("worst", Worst)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const fs::path server =
        fs::temp_directory_path() / ("kelvaro-bench-" + std::to_string(::getpid()));
    const std::string script =
        (fs::path(__FILE__).parent_path().parent_path() / "tests/audio/sound-server.sh").string();
    if (std::system((script + " start " + server.string()).c_str()) != 0) {
        return 1;
    }
    ::setenv("XDG_RUNTIME_DIR", (server / "runtime").c_str(), 1);
    ::setenv("HOME", (server / "home").c_str(), 1);
    ::unsetenv("KELVARO_AUDIO");
    int status = 0;
    {
        QCoreApplication application(argc, argv);
        benchmark::Initialize(&argc, argv);
        Monitor capture;
        monitor = &capture;
        std::this_thread::sleep_for(300ms);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    status = std::system((script + " stop " + server.string()).c_str());
    fs::remove_all(server);
    return status == 0 ? 0 : 1;
}
