// SPDX-License-Identifier: GPL-3.0-or-later
#include "Warnings.h"

#include "signal/numeric/Conversions.h"
#include "signal/numeric/ValueErrors.h"

#include <charconv>
#include <cstdlib>

namespace kelvaro::render {

namespace {

// The shortest text that reads back as `value`.
std::string Shortest(long double value) {
    char text[64];
    // Without a format or precision, to_chars writes the fewest digits that read back exactly. It
    // adds no terminating zero, so the string is built up to result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return {text, result.ptr};
}

// The value is discarded; only whether StrictInteger throws ConvertError matters, and other
// exceptions pass through.
bool ReadWholeAsInteger(const std::string& text) {
    try {
        StrictInteger(text);
        return true;
    } catch (const ConvertError&) {
        return false;
    }
}

} // namespace

std::vector<std::string> LevelWarnings(const ToneSettings& settings) {
    std::vector<std::string> warnings;
    const std::size_t levelEnd = LenientDecimalEnd(settings.Level);
    // The zero test is needed for an empty text, whose end of 0 equals its size and would
    // otherwise pass as read whole.
    if (levelEnd == 0 || levelEnd != settings.Level.size()) {
        warnings.push_back("--level '" + settings.Level + "' is read as " +
                           Shortest(LenientDecimal(settings.Level)) + " dB");
    }
    return warnings;
}

std::vector<std::string> ToneWarnings(const ToneSettings& settings, const ToneRequest& request,
                                      std::uint32_t rate, bool readsDuration) {
    std::vector<std::string> warnings = LevelWarnings(settings);
    if (readsDuration && !ReadWholeAsInteger(settings.Duration)) {
        const auto seconds = LenientInteger(settings.Duration);
        warnings.push_back("--duration '" + settings.Duration + "' is read as " +
                           std::to_string(seconds) + (seconds == 1 ? " second" : " seconds"));
    }
    const auto aboveHalfTheRate = [&](const char* option, std::int64_t frequency) {
        // Doubling the frequency avoids rounding an odd rate: at 11025, 5513 gives 11026 and
        // warns, while 5512 does not. Exactly half the rate is accepted, and the magnitude is
        // compared so that negative frequencies count too.
        if (std::llabs(frequency) * 2 > rate) {
            warnings.push_back(std::string(option) + " " + std::to_string(frequency) +
                               " Hz is above half the sample rate (" + std::to_string(rate / 2) +
                               " Hz) and sounds as a lower frequency");
        }
    };
    // Held in 64 bits so that adding the span below is done at that width.
    const std::int64_t start = request.StartFrequency;
    if (settings.ConstantMode) {
        aboveHalfTheRate("--freq", start);
    } else {
        aboveHalfTheRate("--init", start);
        // The span is relative to the start: 1000 with a span of -400 ends at 600. Each end is
        // checked separately, so one sweep can give two warnings.
        aboveHalfTheRate("--final", start + request.FrequencySpan);
    }
    return warnings;
}

} // namespace kelvaro::render
