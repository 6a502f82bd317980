// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SampleKernel.h"
#include "signal/numeric/ToneRequest.h"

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
    // The request's wave index must name a Waveform. The estimator defaults to the best one for
    // this processor; any gives the same samples.
    explicit SampleGenerator(const ToneRequest& request,
                             kernel::BlockEstimator estimator = kernel::ChooseEstimator());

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
    // The triangle's sample from its own extended steps where the estimates left its stored
    // sine or its stored value open.
    std::int16_t TriangleSample(const kernel::Block& block, std::size_t i) const;

    ToneRequest request_;
    long double fullScale_;
    kernel::Constants constants_;
    kernel::BlockEstimator estimator_;
};

} // namespace kelvaro
