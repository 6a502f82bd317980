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
    const auto result = std::to_chars(text, text + sizeof text, value);
    return {text, result.ptr};
}

bool ReadWholeAsInteger(const std::string& text) {
    try {
        StrictInteger(text);
        return true;
    } catch (const ConvertError&) {
        return false;
    }
}

// Whether the tone's Duration is read at all, leniently as playback reads its loop count: for
// the file's length, unless it holds the block only, and for playing.
bool ReadsToneDuration(const Options& options) {
    return options.settings.ConstantMode &&
           ((!options.output.empty() && !options.block) || options.play);
}

} // namespace

std::vector<std::string> ReadingWarnings(const Options& options, const ToneRequest& request) {
    std::vector<std::string> warnings;
    const ToneSettings& settings = options.settings;
    const std::size_t levelEnd = LenientDecimalEnd(settings.Level);
    if (levelEnd == 0 || levelEnd != settings.Level.size()) {
        warnings.push_back("--level '" + settings.Level + "' is read as " +
                           Shortest(LenientDecimal(settings.Level)) + " dB");
    }
    if (ReadsToneDuration(options) && !ReadWholeAsInteger(settings.Duration)) {
        warnings.push_back("--duration '" + settings.Duration + "' is read as " +
                           std::to_string(LenientInteger(settings.Duration)) + " seconds");
    }
    const auto aboveHalfTheRate = [&](const char* option, std::int64_t frequency) {
        if (std::llabs(frequency) * 2 > kSampleRate) {
            warnings.push_back(std::string(option) + " " + std::to_string(frequency) +
                               " Hz is above half the sample rate (" +
                               std::to_string(kSampleRate / 2) +
                               " Hz) and sounds as a lower frequency");
        }
    };
    const std::int64_t start = request.StartFrequency;
    if (settings.ConstantMode) {
        aboveHalfTheRate("--freq", start);
    } else {
        aboveHalfTheRate("--init", start);
        aboveHalfTheRate("--final", start + request.FrequencySpan);
    }
    return warnings;
}

} // namespace kelvaro::render
