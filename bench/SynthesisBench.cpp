// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of computing a whole buffer: the 1 s constant tone that every start and retune
// computes, the default 3 s sweep, and the longest sweep the duration control offers. Each also
// reports the share of its samples that took extended-precision steps (fallback_share: all of
// them, partial_share: some of the triangle's), and the one-thread runs show what a single core
// does, with the estimator chosen for this processor (KELVARO_KERNEL forces one) and with each
// variant of it (variant 0 generic, 1 AVX2, 2 AVX-512; those the processor lacks are skipped).

#include "signal/Synthesis.h"
#include "signal/fast/FastSynthesis.h"

#include <benchmark/benchmark.h>
#include <cstddef>
#include <string>
#include <vector>

namespace kelvaro {
namespace {

void ReportFallbacks(benchmark::State& state, const ToneRequest& request) {
    const SampleGenerator generator(request);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(request.SampleCount));
    std::size_t written = 0;
    const auto fallbacks = generator.Generate(1, samples, written);
    state.counters["fallback_share"] = static_cast<double>(fallbacks.whole) / request.SampleCount;
    state.counters["partial_share"] = static_cast<double>(fallbacks.partial) / request.SampleCount;
}

void Render(benchmark::State& state, const ToneSettings& settings) {
    const ToneRequest request = ReadToneRequest(settings);
    for (auto _ : state) {
        SignalStream stream;
        SynthesizeTone(request, stream);
        benchmark::DoNotOptimize(stream.Bytes().data());
    }
    state.SetItemsProcessed(state.iterations() * request.SampleCount);
    ReportFallbacks(state, request);
}

// The samples alone, on the calling thread: what one core does, with the given estimator.
void RenderOnOneThread(benchmark::State& state, const ToneSettings& settings,
                       kernel::BlockEstimator estimator = kernel::ChooseEstimator()) {
    const ToneRequest request = ReadToneRequest(settings);
    const SampleGenerator generator(request, estimator);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(request.SampleCount));
    for (auto _ : state) {
        std::size_t written = 0;
        generator.Generate(1, samples, written);
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(state.iterations() * request.SampleCount);
}

ToneSettings ConstantSettings(const benchmark::State& state) {
    ToneSettings settings;
    settings.WaveIndex = static_cast<std::int32_t>(state.range(0));
    return settings;
}

ToneSettings SweepSettings(const benchmark::State& state) {
    ToneSettings settings;
    settings.ConstantMode = false;
    settings.WaveIndex = static_cast<std::int32_t>(state.range(0));
    settings.Duration = std::to_string(state.range(1));
    return settings;
}

void ConstantTone(benchmark::State& state) {
    Render(state, ConstantSettings(state));
}
void Sweep(benchmark::State& state) {
    Render(state, SweepSettings(state));
}
void SweepOneThread(benchmark::State& state) {
    RenderOnOneThread(state, SweepSettings(state));
}
void SweepOneThreadByVariant(benchmark::State& state) {
    const auto variants = kernel::Variants();
    const auto index = static_cast<std::size_t>(state.range(2));
    if (index >= variants.size() || !variants[index].runsHere()) {
        state.SkipWithError("this processor lacks the variant's instructions");
        return;
    }
    state.SetLabel(std::string(variants[index].name));
    RenderOnOneThread(state, SweepSettings(state), variants[index].estimator);
}

// Wave index 0 sine, 1 square, 2 triangle.
BENCHMARK(ConstantTone)->ArgName("wave")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Sweep)
    ->ArgNames({"wave", "seconds"})
    ->ArgsProduct({{0, 1, 2}, {3, 120}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(SweepOneThread)
    ->ArgNames({"wave", "seconds"})
    ->ArgsProduct({{0, 1, 2}, {120}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SweepOneThreadByVariant)
    ->ArgNames({"wave", "seconds", "variant"})
    ->ArgsProduct({{0, 1, 2}, {120}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kelvaro

BENCHMARK_MAIN();
