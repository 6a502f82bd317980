#include "Synthesis.h"

#include <cmath>

namespace kelvaro {

namespace {

enum WaveIndex : std::int32_t { kSine = 0, kSquare = 1, kTriangle = 2 };

} // namespace

std::int32_t SquareValue(Float48 x) {
    return x.ToExtended() >= 0 ? 1 : -1;
}

Float48 TriangleValue(Float48 x) {
    const Float48 y(sinl(x.ToExtended()));
    const long double sine = y.ToExtended();
    if (fabsl(sine) == 1) {
        return y;
    }
    const long double root = sqrtl(1 - sine * sine);
    return Float48(atanl(sine / root) * 2 * kOneOverPi);
}

long double SampleValue(const ToneRequest& request, long double fullScale, std::int32_t m) {
    // The instantaneous frequency f0 + D m / N runs from f0 to f0 + D for every waveform.
    const long double frequency =
        static_cast<long double>(m) * 0.5L / request.SampleCount * request.FrequencySpan +
        request.StartFrequency;
    const long double w = Float48(frequency * kTwoPi).ToExtended();
    const long double x = w * m * kSecondsPerSample;
    switch (request.WaveIndex) {
    case kSine:
        return sinl(x) * fullScale;
    case kSquare:
        return fullScale * SquareValue(Float48(sinl(x)));
    default:
        return fullScale * TriangleValue(Float48(x)).ToExtended();
    }
}

std::int16_t RoundToSample(long double v) {
    const long double rounded = nearbyintl(v);
    if (rounded > kFullScale) {
        return static_cast<std::int16_t>(kFullScale);
    }
    if (rounded < -kFullScale) {
        return static_cast<std::int16_t>(-kFullScale);
    }
    return static_cast<std::int16_t>(rounded);
}

void SynthesizeTone(const ToneRequest& request, SignalStream& stream) {
    const bool knownWave = request.WaveIndex == kSine || request.WaveIndex == kSquare ||
                           request.WaveIndex == kTriangle;
    if (!knownWave || request.SampleCount <= 0) {
        return;
    }
    stream.Reserve(stream.Size() + 2 * static_cast<std::size_t>(request.SampleCount));
    const long double fullScale = request.LinearAmplitude.ToExtended() * kFullScale;
    for (std::int32_t m = 1; m <= request.SampleCount; ++m) {
        stream.WriteSample(RoundToSample(SampleValue(request, fullScale, m)));
    }
}

} // namespace kelvaro
