// The cost of computing a whole buffer: the 1 s constant tone that every start and retune
// computes, the default 3 s sweep, and the longest sweep the duration control offers.

#include "signal/Synthesis.h"

#include <benchmark/benchmark.h>

namespace kelvaro {
namespace {

void Render(benchmark::State& state, const ToneSettings& settings) {
    const ToneRequest request = ReadToneRequest(settings);
    for (auto _ : state) {
        SignalStream stream;
        SynthesizeTone(request, stream);
        benchmark::DoNotOptimize(stream.Bytes().data());
    }
    state.SetItemsProcessed(state.iterations() * request.SampleCount);
}

void ConstantTone(benchmark::State& state) {
    ToneSettings settings;
    settings.WaveIndex = static_cast<std::int32_t>(state.range(0));
    Render(state, settings);
}

void Sweep(benchmark::State& state) {
    ToneSettings settings;
    settings.ConstantMode = false;
    settings.WaveIndex = static_cast<std::int32_t>(state.range(0));
    settings.Duration = std::to_string(state.range(1));
    Render(state, settings);
}

// Wave index 0 sine, 1 square, 2 triangle.
BENCHMARK(ConstantTone)->ArgName("wave")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Sweep)
    ->ArgNames({"wave", "seconds"})
    ->ArgsProduct({{0, 1, 2}, {3, 120}})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kelvaro

BENCHMARK_MAIN();
