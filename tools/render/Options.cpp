#include "Options.h"

#include "signal/Conversions.h"
#include "signal/Errors.h"

#include <map>
#include <string_view>

namespace kelvaro::render {

namespace {

const std::map<std::string_view, std::int32_t> kWaves = {
    {"sine", 0}, {"square", 1}, {"triangle", 2}};

void SetOption(Options& options, std::string_view name, const std::string& value) {
    ToneSettings& settings = options.settings;
    if (name == "--mode") {
        if (value != "tone" && value != "sweep") {
            throw UsageError("--mode must be tone or sweep, not '" + value + "'");
        }
        settings.ConstantMode = value == "tone";
    } else if (name == "--freq") {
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
        settings.WaveIndex = wave->second;
    } else if (name == "--device") {
        try {
            options.device = StrictInteger(value);
        } catch (const ConvertError& error) {
            throw UsageError(std::string("--device: ") + error.what());
        }
    } else if (name == "-o" || name == "--output") {
        options.output = value;
    } else {
        throw UsageError("unknown option " + std::string(name));
    }
}

} // namespace

Options ParseOptions(int argc, const char* const* argv) {
    Options options;
    bool haveOutput = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            return options;
        }
        if (argument == "--wav" || argument == "--play" || argument == "--loop" ||
            argument == "--list-devices") {
            bool& flag = argument == "--wav"    ? options.wav
                         : argument == "--play" ? options.play
                         : argument == "--loop" ? options.loop
                                                : options.listDevices;
            flag = true;
            continue;
        }
        std::string_view name = argument;
        std::string value;
        const std::size_t equals = argument.find('=');
        if (argument.starts_with("--") && equals != std::string_view::npos) {
            name = argument.substr(0, equals);
            value = std::string(argument.substr(equals + 1));
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            throw UsageError("option " + std::string(argument) + " needs a value");
        }
        SetOption(options, name, value);
        haveOutput = haveOutput || name == "-o" || name == "--output";
    }
    if (!haveOutput && !options.play && !options.listDevices) {
        throw UsageError("no output given: use -o FILE, -o - for standard output, or --play");
    }
    if (options.loop && !options.play) {
        throw UsageError("--loop needs --play");
    }
    return options;
}

} // namespace kelvaro::render
