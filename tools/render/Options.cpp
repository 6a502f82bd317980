/*
 * Turns the command line into an Options in one pass from left to right, then checks the
 * combinations that only the whole line can show. Flags go through a table of member pointers,
 * options with a value through SetOption. Most tone settings are stored as the texts given, and
 * only the mode, wave, device and output values are checked here. Problems found here are raised
 * as UsageError, and the first one ends the parse.
 */
#include "Options.h"

#include "signal/numeric/Conversions.h"
#include "signal/numeric/ValueErrors.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string_view>

namespace kelvaro::render {

namespace {

// Names match exactly, so "Sine" is refused.
const std::map<std::string_view, Waveform> kWaves = {
    {"sine", Waveform::Sine}, {"square", Waveform::Square}, {"triangle", Waveform::Triangle}};

// Keep in step with the branches of SetOption: a name only here would be accepted and its value
// dropped, and a branch whose name is absent here would never be reached.
const std::set<std::string_view> kValueOptions = {"--mode",     "--freq",  "--init", "--final",
                                                  "--duration", "--level", "--wave", "--device",
                                                  "-o",         "--output"};

// Expects a name from kValueOptions. Each call overwrites the field, so the last of several equal
// options wins.
void SetOption(Options& options, std::string_view name, const std::string& value) {
    ToneSettings& settings = options.settings;
    if (name == "--mode") {
        if (value != "tone" && value != "sweep") {
            throw UsageError("--mode must be tone or sweep, not '" + value + "'");
        }
        settings.ConstantMode = value == "tone";
    } else if (name == "--freq") {
        // Not parsed here: "--freq abc" passes, and the text is judged when the tone request is
        // read.
        settings.Frequency = value;
    } else if (name == "--init") {
        settings.InitFrequency = value;
    } else if (name == "--final") {
        settings.FinalFrequency = value;
    } else if (name == "--duration") {
        settings.Duration = value;
    } else if (name == "--level") {
        settings.Level = value;
    } else if (name == "--wave") {
        const auto wave = kWaves.find(value);
        if (wave == kWaves.end()) {
            throw UsageError("--wave must be sine, square or triangle, not '" + value + "'");
        }
        settings.WaveIndex = IndexOf(wave->second);
    } else if (name == "--device") {
        // The conversion error is raised again as a UsageError, so the message names the option
        // and the caller adds the usage hint.
        try {
            options.device = StrictInteger(value);
        } catch (const ConvertError& error) {
            throw UsageError(std::string("--device: ") + error.what());
        }
    } else if (name == "-o" || name == "--output") {
        // An empty output means "no file" to the code that renders, so "--output=" may not pass as
        // a given one.
        if (value.empty()) {
            throw UsageError("option " + std::string(name) +
                             " needs a file name, or - for standard output");
        }
        options.output = value;
    }
}

// A name ending in ".wav" in any case, as a file of that type is named.
bool NamesWavFile(const std::string& path) {
    constexpr std::string_view kExtension = ".wav";
    // Keeps the subtraction below from wrapping, and leaves a bare ".wav" out: "a.wav" counts,
    // ".wav" does not.
    if (path.size() <= kExtension.size()) {
        return false;
    }
    const std::string_view end = std::string_view(path).substr(path.size() - kExtension.size());
    return std::equal(end.begin(), end.end(), kExtension.begin(), [](char a, char b) {
        // Only the path's character is lowered, as the extension is already in lower case. The
        // cast is needed because tolower is undefined for negative char values.
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

} // namespace

Options ParseOptions(int argc, const char* const* argv) {
    Options options;
    const std::map<std::string_view, bool Options::*> flags = {
        {"--wav", &Options::wav},
        {"--raw", &Options::raw},
        {"--full-duration", &Options::fullDuration},
        {"--play", &Options::play},
        {"--loop", &Options::loop},
        {"--list-devices", &Options::listDevices},
        {"--help", &Options::help},
        {"-h", &Options::help},
        {"--version", &Options::version}};
    bool haveOutput = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // A lone "-" is valid only as the value of an option, and such a value is consumed below
        // without passing this check.
        if (!argument.starts_with('-') || argument == "-") {
            throw UsageError("unexpected argument " + std::string(argument));
        }
        std::string_view name = argument;
        std::optional<std::string> value;
        // Split at the first '=', so "--output=a=b.wav" gives the value "a=b.wav". Short options
        // are not split: "-o=x" is an unknown option.
        const std::size_t equals = argument.find('=');
        if (argument.starts_with("--") && equals != std::string_view::npos) {
            name = argument.substr(0, equals);
            value = std::string(argument.substr(equals + 1));
        }
        if (const auto flag = flags.find(name); flag != flags.end()) {
            // Even "--wav=" is refused, since an empty value is still a value.
            if (value) {
                throw UsageError("option " + std::string(name) + " takes no value");
            }
            options.*(flag->second) = true;
            // Returns before the checks after the loop, so "--help" needs no output. An error in
            // an earlier argument still comes first.
            if (options.help || options.version) {
                return options;
            }
            continue;
        }
        if (!kValueOptions.contains(name)) {
            throw UsageError("unknown option " + std::string(name));
        }
        if (!value) {
            if (i + 1 == argc) {
                throw UsageError("option " + std::string(name) + " needs a value");
            }
            // The next argument is taken whatever it begins with, so "--level -6" stores "-6"; the
            // increment keeps the loop from reading it again.
            value = argv[++i];
        }
        SetOption(options, name, *value);
        haveOutput = haveOutput || name == "-o" || name == "--output";
    }
    // Checked after the loop because the options may come in any order. Listing the devices is
    // enough to do by itself.
    if (!haveOutput && !options.play && !options.listDevices) {
        throw UsageError("no output given: use -o FILE, -o - for standard output, or --play");
    }
    if (options.loop && !options.play) {
        throw UsageError("--loop needs --play");
    }
    if (options.raw && options.wav) {
        throw UsageError("--raw and --wav exclude each other");
    }
    // The name decides only when neither flag does: "-o A.WAV" becomes WAV, the same with --raw
    // stays raw, and "-o -" is raw unless --wav is given.
    options.wav = options.wav || (!options.raw && NamesWavFile(options.output));
    return options;
}

} // namespace kelvaro::render
