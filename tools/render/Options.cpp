#include "Options.h"

#include "signal/numeric/Conversions.h"
#include "signal/numeric/ValueErrors.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <getopt.h>
#include <vector>

namespace kelvaro::render {

namespace {

constexpr std::array kOptions = {
    OptionSyntax{"--mode", "tone|sweep"},
    OptionSyntax{"--freq", "TEXT"},
    OptionSyntax{"--init", "TEXT"},
    OptionSyntax{"--final", "TEXT"},
    OptionSyntax{"--duration", "TEXT"},
    OptionSyntax{"--level", "TEXT"},
    OptionSyntax{"--wave", "sine|square|triangle"},
    OptionSyntax{"--block", ""},
    OptionSyntax{"--full-duration", ""},
    OptionSyntax{"--wav", ""},
    OptionSyntax{"--raw", ""},
    OptionSyntax{"-o", "FILE|-"},
    OptionSyntax{"--output", "FILE|-"},
    OptionSyntax{"--play", ""},
    OptionSyntax{"--device", "N"},
    OptionSyntax{"--loop", ""},
    OptionSyntax{"--list-devices", ""},
    OptionSyntax{"-h", ""},
    OptionSyntax{"--help", ""},
    OptionSyntax{"--version", ""},
};

// getopt_long's code for the option at `index` of kOptions: its letter for a short option, else
// a number past every letter.
constexpr int kLongOptionCodes = 256;

int CodeOf(std::size_t index) {
    const std::string_view name = kOptions[index].name;
    return name.size() == 2 ? name[1] : kLongOptionCodes + static_cast<int>(index);
}

const OptionSyntax* OptionOfCode(int code) {
    for (std::size_t i = 0; i < kOptions.size(); ++i) {
        if (CodeOf(i) == code) {
            return &kOptions[i];
        }
    }
    return nullptr;
}

// The words of a value like "a|b|c", none for a placeholder.
std::vector<std::string_view> ChoicesOf(const OptionSyntax& option) {
    std::vector<std::string_view> words;
    const std::string_view value = option.value;
    if (value.empty() || std::isupper(static_cast<unsigned char>(value[0]))) {
        return words;
    }
    for (std::size_t begin = 0; begin <= value.size();) {
        const std::size_t end = std::min(value.find('|', begin), value.size());
        words.push_back(value.substr(begin, end - begin));
        begin = end + 1;
    }
    return words;
}

// "a, b or c".
std::string Listed(const std::vector<std::string_view>& words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        text += i == 0 ? "" : i + 1 == words.size() ? " or " : ", ";
        text += words[i];
    }
    return text;
}

// The index of `value` among the option's words; raises UsageError for any other.
std::size_t ChoiceIndex(const OptionSyntax& option, const std::string& value) {
    const std::vector<std::string_view> words = ChoicesOf(option);
    const auto found = std::find(words.begin(), words.end(), value);
    if (found == words.end()) {
        throw UsageError(std::string(option.name) + " must be " + Listed(words) + ", not '" +
                         value + "'");
    }
    return static_cast<std::size_t>(found - words.begin());
}

void SetOption(Options& options, const OptionSyntax& option, const std::string& value) {
    ToneSettings& settings = options.settings;
    const std::string_view name = option.name;
    if (name == "--mode") {
        settings.ConstantMode = ChoiceIndex(option, value) == 0;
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
        settings.WaveIndex = static_cast<WaveformIndex>(ChoiceIndex(option, value));
    } else if (name == "--device") {
        try {
            options.device = StrictInteger(value);
        } catch (const ConvertError& error) {
            throw UsageError(std::string("--device: ") + error.what());
        }
    } else if (name == "-o" || name == "--output") {
        if (value.empty()) {
            throw UsageError("option " + std::string(name) +
                             " needs a file name, or - for standard output");
        }
        options.output = value;
    } else if (name == "--block") {
        options.block = true;
    } else if (name == "--wav") {
        options.wav = true;
    } else if (name == "--raw") {
        options.raw = true;
    } else if (name == "--play") {
        options.play = true;
    } else if (name == "--loop") {
        options.loop = true;
    } else if (name == "--list-devices") {
        options.listDevices = true;
    } else if (name == "-h" || name == "--help") {
        options.help = true;
    } else if (name == "--version") {
        options.version = true;
    }
}

// A name ending in ".wav" in any case, as a file of that type is named.
bool NamesWavFile(const std::string& path) {
    constexpr std::string_view kExtension = ".wav";
    if (path.size() <= kExtension.size()) {
        return false;
    }
    const std::string_view end = std::string_view(path).substr(path.size() - kExtension.size());
    return std::equal(end.begin(), end.end(), kExtension.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

// The option as the user wrote it in `argument`, without its value.
std::string WrittenName(std::string_view argument) {
    return std::string(argument.substr(0, argument.find('=')));
}

// The long options whose names begin with the one written in `argument`.
std::vector<std::string_view> LongOptionsStartingWith(std::string_view argument) {
    const std::string written = WrittenName(argument);
    std::vector<std::string_view> names;
    for (const OptionSyntax& option : kOptions) {
        if (option.name.size() > 2 && option.name.starts_with(written)) {
            names.push_back(option.name);
        }
    }
    return names;
}

// Why getopt_long refused the argument `argument` (getopt's optopt being `code`).
std::string Refusal(std::string_view argument, int code) {
    if (const OptionSyntax* option = OptionOfCode(code); option && option->value.empty()) {
        return "option " + std::string(option->name) + " takes no value";
    }
    if (argument.starts_with("--") && LongOptionsStartingWith(argument).size() > 1) {
        return "option " + WrittenName(argument) + " is ambiguous";
    }
    if (code > 0 && code < kLongOptionCodes) {
        return "unknown option -" + std::string(1, static_cast<char>(code));
    }
    return "unknown option " + WrittenName(argument);
}

} // namespace

std::span<const OptionSyntax> OptionTable() {
    return kOptions;
}

Options ParseOptions(int argc, char* const* argv) {
    std::string shortOptions = "+:";
    std::vector<option> longOptions;
    for (std::size_t i = 0; i < kOptions.size(); ++i) {
        const OptionSyntax& syntax = kOptions[i];
        const int argument = syntax.value.empty() ? no_argument : required_argument;
        if (syntax.name.size() == 2) {
            shortOptions += syntax.name[1];
            shortOptions += argument == required_argument ? ":" : "";
        } else {
            longOptions.push_back({syntax.name.data() + 2, argument, nullptr, CodeOf(i)});
        }
    }
    longOptions.push_back({});

    Options options;
    bool haveOutput = false;
    // getopt keeps its place between calls: 0 starts a new scan; messages are ours.
    optind = 0;
    opterr = 0;
    for (;;) {
        const int code = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr);
        if (code == -1) {
            break;
        }
        // The argument that getopt read last, for the options written with their value in it.
        const std::string_view argument = argv[std::min(optind, argc) - 1];
        if (code == '?') {
            throw UsageError(Refusal(argument, optopt));
        }
        if (code == ':') {
            const OptionSyntax* option = OptionOfCode(optopt);
            throw UsageError("option " + std::string(option->name) + " needs a value");
        }
        const OptionSyntax& option = *OptionOfCode(code);
        SetOption(options, option, optarg ? optarg : "");
        if (options.help || options.version) {
            return options;
        }
        haveOutput = haveOutput || option.name == "-o" || option.name == "--output";
    }
    if (optind < argc) {
        throw UsageError("unexpected argument " + std::string(argv[optind]));
    }
    if (!haveOutput && !options.play && !options.listDevices) {
        throw UsageError("no output given: use -o FILE, -o - for standard output, or --play");
    }
    if (options.loop && !options.play) {
        throw UsageError("--loop needs --play");
    }
    if (options.raw && options.wav) {
        throw UsageError("--raw and --wav exclude each other");
    }
    options.wav = options.wav || (!options.raw && NamesWavFile(options.output));
    return options;
}

} // namespace kelvaro::render
