// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement signals on all cores: the 120 s exponential sweep at 48 kHz and 24 bits (the
// one compared with other generators), at 32 bits and in float, a linear sweep at 96 kHz and
// 24 bits, and 60 s of pink noise. Bytes per second is the figure to hold against the disk's or
// the memory's rate.

#include "signal/ideal/Measurement.h"

#include <benchmark/benchmark.h>

namespace kelvaro::ideal {
namespace {

MeasurementSettings Sweep(SweepShape shape, std::uint32_t rate, std::uint16_t bits,
                          Encoding encoding = Encoding::Signed) {
    MeasurementSettings settings;
    settings.texts.ConstantMode = false;
    settings.texts.InitFrequency = "20";
    settings.texts.FinalFrequency = "20000";
    settings.texts.Duration = "120";
    settings.sweep = shape;
    settings.layout = {rate, bits, encoding, 1, Carrier::Both};
    return settings;
}

void Run(benchmark::State& state, const MeasurementSettings& settings) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        const RenderedSignal signal = Render(settings);
        bytes = signal.bytes.size();
        benchmark::DoNotOptimize(signal.bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void LogSweep48k24(benchmark::State& state) {
    Run(state, Sweep(SweepShape::Log, 48000, 24));
}
void LogSweep48k32(benchmark::State& state) {
    Run(state, Sweep(SweepShape::Log, 48000, 32));
}
void LogSweep48kFloat(benchmark::State& state) {
    Run(state, Sweep(SweepShape::Log, 48000, 32, Encoding::Float));
}
void LinearSweep96k24(benchmark::State& state) {
    Run(state, Sweep(SweepShape::Linear, 96000, 24));
}
void PinkNoise48k24(benchmark::State& state) {
    MeasurementSettings settings = Sweep(SweepShape::Linear, 48000, 24);
    settings.texts.Duration = "60";
    settings.texts.Level = "-20";
    settings.noise = NoiseColour::Pink;
    Run(state, settings);
}

BENCHMARK(LogSweep48k24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LogSweep48k32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LogSweep48kFloat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LinearSweep96k24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PinkNoise48k24)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace kelvaro::ideal

BENCHMARK_MAIN();
