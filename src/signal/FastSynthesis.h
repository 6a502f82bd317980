#pragma once

#include "FastSine.h"
#include "ToneRequest.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace kelvaro {

// The samples of a request, the same to the bit as SampleValue and RoundToSample give them, but
// mostly computed in double precision with a bound on the error: a sample is taken from the
// estimate when every value within the bound rounds (and, where the synthesis stores one, stores
// as a Float48) to the same result, and from the extended-precision steps otherwise.
class SampleGenerator {
public:
    // The request's wave index must be 0, 1 or 2.
    explicit SampleGenerator(const ToneRequest& request);

    // How many samples took extended-precision steps: all of them (whole), or some of the
    // triangle's after its estimate had come near a Float48 rounding boundary (partial).
    struct Fallbacks {
        std::size_t whole = 0;
        std::size_t partial = 0;
    };

    // Writes samples first ... first + out.size() - 1 (numbered from 1) to out, in order,
    // counting them in `written` as it goes (so that an error leaves the count of those before).
    Fallbacks Generate(std::int32_t first, std::span<std::int16_t> out, std::size_t& written) const;

private:
    template <int Wave>
    Fallbacks GenerateWave(std::int32_t first, std::span<std::int16_t> out,
                           std::size_t& written) const;
    // Each gives the sample from the estimate, or false when the extended steps must decide.
    bool SineSample(const fast::AngleEstimate& angle, std::int16_t& sample) const;
    bool SquareSample(const fast::AngleEstimate& angle, std::int16_t& sample) const;
    // stored is the triangle's Float48 phase, angle its estimate; y and t are the stored sine
    // and the stored value where the estimates decided them (sineKnown, valueKnown).
    bool TriangleSample(const fast::AngleEstimate& angle, fast::ExtendedBits stored, bool sineKnown,
                        bool valueKnown, double y, double t, std::int16_t& sample,
                        bool& extendedSteps) const;

    ToneRequest request_;
    long double fullScale_;
    double fullScaleEstimate_;
    std::int16_t squareHigh_;
    std::int16_t squareLow_;
    bool constantFrequency_;
    long double constantAngularFrequency_;
    bool integerPhases_;
};

} // namespace kelvaro
