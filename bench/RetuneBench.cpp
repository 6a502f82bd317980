// SPDX-License-Identifier: GPL-3.0-or-later
// What a retune sounds like, on a private sound server with a null sink: a looping tone plays
// from the main window, the frequency slider moves one position, and the sink's monitor shows
// how the old tone ends and the new one begins. SliderDrag moves the slider a position every
// 5, 15 or 40 ms for two seconds and reports the longest silence and the silent share.
//   latency      from the slider's key press to the new tone's first sample at the sink
//   gap_ms       from the old tone's last sample to the new tone's first
//   call_ms      how long the key press took in the program: stop, generation and start
//   old_end_ms   from the key press to the old tone's last sample at the sink
//   garbled      samples between the two tones that are not silence
//   stale        samples after the new tone's start that are not the new tone (a burst of stale
//                or broken sound)
// The capture is matched bit for bit against the rendered blocks: the old block repeated from
// its start, the new block from its start. Each sample's time is its arrival less the samples
// after it in the same read, so the times include parec's delivery delay (a few ms at most).

#include "SoundBench.h"
#include "signal/Synthesis.h"
#include "signal/numeric/FrequencyScale.h"
#include "signal/numeric/ToneRequest.h"
#include "ui/Application.h"
#include "ui/Unit1.h"
#include "ui/Unit3.h"
#include "ui/toolkit/TrackBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace {

using kelvaro::bench::Clock;
using namespace std::chrono_literals;
using Samples = std::vector<std::int16_t>;

constexpr double kSampleRate = 44100.0;

// Keeps every sample the sink's monitor heard, with the time it arrived.
class TimedMonitor {
public:
    TimedMonitor()
        : reader_([this](auto samples, auto arrived) { Heard(samples, arrived); },
                  kelvaro::bench::kMonitorLatency) {}

    // Forgets what arrived so far.
    void Clear() {
        std::lock_guard lock(mutex_);
        samples_.clear();
        reads_.clear();
    }
    Samples Taken() {
        std::lock_guard lock(mutex_);
        return samples_;
    }
    // When sample i of the samples since Clear was heard.
    Clock::time_point TimeOf(std::size_t i) {
        std::lock_guard lock(mutex_);
        const auto read =
            std::upper_bound(reads_.begin(), reads_.end(), i,
                             [](std::size_t index, const Read& r) { return index < r.end; });
        const Read& r = read == reads_.end() ? reads_.back() : *read;
        const auto later = static_cast<double>(r.end - 1 - i);
        return r.arrived - std::chrono::microseconds(static_cast<long>(later * 1e6 / kSampleRate));
    }

private:
    struct Read {
        std::size_t end; // one past its last sample
        Clock::time_point arrived;
    };

    void Heard(std::span<const std::int16_t> samples, Clock::time_point arrived) {
        std::lock_guard lock(mutex_);
        samples_.insert(samples_.end(), samples.begin(), samples.end());
        reads_.push_back({samples_.size(), arrived});
    }

    std::mutex mutex_;
    Samples samples_;
    std::vector<Read> reads_;
    kelvaro::test_support::SinkMonitor reader_; // last: it reads until it is destroyed
};

TimedMonitor* monitor = nullptr;

Samples Rendered(std::int32_t frequency) {
    kelvaro::ToneSettings settings;
    settings.Frequency = std::to_string(frequency);
    kelvaro::SignalStream stream;
    kelvaro::SynthesizeTone(kelvaro::ReadToneRequest(settings), stream);
    Samples samples(stream.Size() / 2);
    std::memcpy(samples.data(), stream.Bytes().data(), stream.Size());
    return samples;
}

constexpr std::size_t kMatchWindow = 256;

// Where `block` starts in `captured` at or after `from`, matched on its first samples.
std::optional<std::size_t> FindStart(const Samples& captured, const Samples& block,
                                     std::size_t from) {
    for (std::size_t i = from; i + kMatchWindow <= captured.size(); ++i) {
        if (std::equal(block.begin(), block.begin() + kMatchWindow,
                       captured.begin() + static_cast<std::ptrdiff_t>(i))) {
            return i;
        }
    }
    return std::nullopt;
}

// Which sample of the looping `block` the capture begins with.
std::optional<std::size_t> FindPhase(const Samples& captured, const Samples& block) {
    for (std::size_t phase = 0; phase < block.size(); ++phase) {
        std::size_t n = 0;
        while (n < kMatchWindow && n < captured.size() &&
               captured[n] == block[(phase + n) % block.size()]) {
            ++n;
        }
        if (n == kMatchWindow) {
            return phase;
        }
    }
    return std::nullopt;
}

// How many samples from `start` on are `block` repeated from its sample `phase`.
std::size_t RunLength(const Samples& captured, std::size_t start, const Samples& block,
                      std::size_t phase) {
    std::size_t n = 0;
    while (start + n < captured.size() &&
           captured[start + n] == block[(phase + n) % block.size()]) {
        ++n;
    }
    return n;
}

// Keeps the program's events flowing for a while, as its message loop would.
void Wait(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(1ms);
    }
}

// A press and release of a key, as the slider receives it from the keyboard.
void PressKey(QWidget* widget, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

void SliderRetuneOfALoopingTone(benchmark::State& state) {
    using kelvaro::ui::FreqPopup;
    using kelvaro::ui::Generator;
    kelvaro::ui::TrackBar* slider = FreqPopup->FreqSlider;
    constexpr int kPosition = 2342; // 440 Hz; one position to the right is 441 Hz
    const Samples lower = Rendered(kelvaro::SliderFrequency(kPosition));
    const Samples higher = Rendered(kelvaro::SliderFrequency(kPosition + 1));
    double gaps = 0, stale = 0, garbled = 0, calls = 0, oldEnds = 0;
    for (auto _ : state) {
        Generator->fEdit->setText(QString::number(kelvaro::SliderFrequency(kPosition)));
        Generator->OnButtonClick();
        Wait(400);
        monitor->Clear();
        Wait(200);
        const auto pressed = Clock::now();
        PressKey(slider, Qt::Key_Right);
        const auto restarted = Clock::now();
        Wait(400);
        const Samples captured = monitor->Taken();
        Generator->StopTone();
        Wait(100);
        const auto oldPhase = FindPhase(captured, lower);
        if (!oldPhase) {
            state.SkipWithError("the capture does not begin with the old tone");
            break;
        }
        const std::size_t oldEnd = RunLength(captured, 0, lower, *oldPhase);
        const auto newStart = FindStart(captured, higher, oldEnd);
        if (!newStart) {
            state.SkipWithError("the new tone's start was not heard");
            break;
        }
        std::size_t heardBetween = 0;
        for (std::size_t i = oldEnd; i < *newStart; ++i) {
            heardBetween += captured[i] != 0 ? 1u : 0u;
        }
        gaps += static_cast<double>(*newStart - oldEnd) / kSampleRate;
        calls += Seconds(restarted - pressed);
        oldEnds += Seconds(monitor->TimeOf(oldEnd - 1) - pressed);
        garbled += static_cast<double>(heardBetween);
        // From its start on the new tone must play unbroken to the end of the capture.
        stale += static_cast<double>(captured.size() - *newStart -
                                     RunLength(captured, *newStart, higher, 0));
        state.SetIterationTime(Seconds(monitor->TimeOf(*newStart) - pressed));
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["gap_ms"] = 1000 * gaps / runs;
    state.counters["stale"] = stale / runs;
    state.counters["call_ms"] = 1000 * calls / runs;
    state.counters["old_end_ms"] = 1000 * oldEnds / runs;
    state.counters["garbled"] = garbled / runs;
}

// Samples at or beyond this many in a row at zero are a silence; a tone's own zero samples are
// single.
constexpr std::size_t kSilentRun = 16;

// A drag of the slider: one position to the right every `step` ms for two seconds, the tone
// looping. Reported: the longest silence (the time), and the share of the drag that was silent.
void SliderDrag(benchmark::State& state) {
    using kelvaro::ui::FreqPopup;
    using kelvaro::ui::Generator;
    kelvaro::ui::TrackBar* slider = FreqPopup->FreqSlider;
    const auto step = static_cast<int>(state.range(0));
    constexpr int kStart = 2342; // 440 Hz
    double silentShare = 0;
    for (auto _ : state) {
        slider->SetPosition(kStart);
        Generator->fEdit->setText(QString::number(kelvaro::SliderFrequency(kStart)));
        Generator->OnButtonClick();
        Wait(400);
        monitor->Clear();
        Wait(100);
        const auto first = Clock::now();
        Clock::time_point last = first;
        while (Clock::now() - first < 2s) {
            last = Clock::now();
            PressKey(slider, Qt::Key_Right);
            Wait(step);
        }
        const auto dragEnd = last + std::chrono::milliseconds(step);
        Wait(300);
        const Samples captured = monitor->Taken();
        Generator->StopTone();
        Wait(100);
        std::size_t begin = 0, end = 0;
        while (begin < captured.size() && monitor->TimeOf(begin) < first) {
            ++begin;
        }
        end = begin;
        while (end < captured.size() && monitor->TimeOf(end) < dragEnd) {
            ++end;
        }
        std::size_t silent = 0, longest = 0, run = 0;
        for (std::size_t i = begin; i <= end; ++i) {
            if (i < end && captured[i] == 0) {
                ++run;
                continue;
            }
            if (run >= kSilentRun) {
                silent += run;
                longest = std::max(longest, run);
            }
            run = 0;
        }
        if (end == begin) {
            state.SkipWithError("nothing was heard during the drag");
            break;
        }
        silentShare += static_cast<double>(silent) / static_cast<double>(end - begin);
        state.SetIterationTime(static_cast<double>(longest) / kSampleRate);
    }
    state.counters["silent_pct"] = 100 * silentShare / static_cast<double>(state.iterations());
}

BENCHMARK(SliderRetuneOfALoopingTone)->Apply(kelvaro::bench::LatencyRuns);
BENCHMARK(SliderDrag)->Arg(5)->Arg(15)->Arg(40)->Apply([](benchmark::internal::Benchmark* b) {
    kelvaro::bench::LatencyRuns(b);
    b->Repetitions(5);
});

} // namespace

int main(int argc, char** argv) {
    kelvaro::bench::PrivateSoundServer server("kelvaro-retune");
    if (!server.Started()) {
        return 1;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    {
        QApplication application(argc, argv);
        benchmark::Initialize(&argc, argv);
        kelvaro::ui::Application program;
        program.CreateForms();
        kelvaro::ui::Generator->show();
        kelvaro::ui::Generator->FreqSlider1Click();
        TimedMonitor capture;
        monitor = &capture;
        Wait(300);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        kelvaro::ui::Generator->StopTone();
    }
    return server.Stop() ? 0 : 1;
}
