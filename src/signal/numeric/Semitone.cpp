// SPDX-License-Identifier: GPL-3.0-or-later
#include "Semitone.h"

#include "Conversions.h"
#include "Float48.h"
#include "ValueErrors.h"

#include <cmath>
#include <limits>

namespace kelvaro {

namespace {

// The nearest extended values to 1.059463 and to its exact reciprocal.
constexpr long double kSemitoneUp = 0x1.0f38f7985271bcdcp+0L;
constexpr long double kSemitoneDown = 0xf.1a1c0a18e9691abp-4L;

constexpr long double kHighestStep = 20000;
constexpr long double kLowestStep = 20;

// n right-justified in a field of `width`, padded with blanks; wider numbers in full.
std::string FormatWidth(long long n, std::size_t width) {
    std::string digits = std::to_string(n);
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), ' ');
    }
    return digits;
}

} // namespace

std::optional<std::string> SemitoneStep(std::string_view frequencyText,
                                        SemitoneDirection direction) {
    const bool up = direction == SemitoneDirection::Up;
    const Float48 x(LenientDecimal(frequencyText));
    const long double stepped =
        Float48(x.ToExtended() * (up ? kSemitoneUp : kSemitoneDown)).ToExtended();
    if (up ? !(stepped < kHighestStep) : !(stepped > kLowestStep)) {
        return std::nullopt;
    }
    const long double n = nearbyintl(stepped);
    if (n < std::numeric_limits<std::int32_t>::min() ||
        n > std::numeric_limits<std::int32_t>::max()) {
        throw InvalidOperationError();
    }
    return FormatWidth(static_cast<long long>(n), 5);
}

} // namespace kelvaro
