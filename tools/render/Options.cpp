// SPDX-License-Identifier: GPL-3.0-or-later
#include "Options.h"

#include "signal/numeric/Conversions.h"
#include "signal/numeric/ValueErrors.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <getopt.h>
#include <optional>
#include <vector>

namespace kelvaro::render {

namespace {

// Reads the command line into Options, driven by one table of option names and value forms.
// ParseOptions builds getopt_long's lists from the table, SetOption stores the values one by one,
// and Refusal words the errors. An empty value form means that the option takes none, and a form
// such as "a|b" lists the accepted words in the order that ChoiceIndex numbers them, so reordering
// words changes their meaning. Rules between options wait until the scan ends: Given remembers
// what was written, then ResolveSignal fills in what is implied. Bad input raises UsageError.
constexpr std::array kOptions = {
    OptionSyntax{"--mode", "tone|sweep|noise"},
    OptionSyntax{"--freq", "TEXT"},
    OptionSyntax{"--init", "TEXT"},
    OptionSyntax{"--final", "TEXT"},
    OptionSyntax{"--duration", "TEXT"},
    OptionSyntax{"--level", "TEXT"},
    OptionSyntax{"--wave", "sine|square|triangle"},
    OptionSyntax{"--sweep", "linear|log"},
    OptionSyntax{"--noise", "white|pink|brown"},
    OptionSyntax{"--seed", "N"},
    OptionSyntax{"--fade", "MS"},
    OptionSyntax{"--rate", "HZ"},
    OptionSyntax{"--bits", "16|24|32"},
    OptionSyntax{"--encoding", "signed|float"},
    OptionSyntax{"--channels", "1|2"},
    OptionSyntax{"--channel", "left|right|both"},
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

// A two-character name is a dash and a letter, so "-o" gives 'o', while "--mode" at index 0 gives
// 256. The same numbers come back from getopt_long and in optopt.
int CodeOf(std::size_t index) {
    const std::string_view name = kOptions[index].name;
    return name.size() == 2 ? name[1] : kLongOptionCodes + static_cast<int>(index);
}

// The inverse of CodeOf. It gives nullptr for a code outside the table, such as an unknown letter
// or the 0 that getopt_long leaves in optopt for an unknown long option.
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
    // "FILE|-" contains a bar but stands for a free file name, so it must not be split into words.
    if (value.find('|') == std::string_view::npos || value == "FILE|-") {
        return words;
    }
    // The last word ends at the size, which moves begin one past it and ends the loop. For
    // "16|24|32", of size 8, begin goes 0, 3, 6 and then 9.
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
        // The last of several words gets " or " and the middle ones a comma: "16, 24 or 32", but
        // "1 or 2".
        text += i == 0 ? "" : i + 1 == words.size() ? " or " : ", ";
        text += words[i];
    }
    return text;
}

// The index of `value` among the option's words; raises UsageError for any other.
std::size_t ChoiceIndex(const OptionSyntax& option, const std::string& value) {
    const std::vector<std::string_view> words = ChoicesOf(option);
    // The match is exact, in case and in length: "Sine" and "sin" are both refused for --wave.
    const auto found = std::find(words.begin(), words.end(), value);
    if (found == words.end()) {
        throw UsageError(std::string(option.name) + " must be " + Listed(words) + ", not '" +
                         value + "'");
    }
    return static_cast<std::size_t>(found - words.begin());
}

// What the options say beyond each one's own value, checked once all are read.
struct Given {
    // Empty when --mode was not written, which leaves the choice to --sweep or --noise.
    std::optional<std::size_t> mode; // index of --mode's word
    bool sweep = false;
    bool noise = false;
    // Tells a written --bits from the layout's initial value: only a written one can contradict
    // --encoding float.
    bool bits = false;
    bool channels = false;
    bool output = false;
    bool device = false;
};

// These three are positions in the word list of --mode and in kModes of ResolveSignal, so the
// three orders must stay the same.
constexpr std::size_t kTone = 0;
constexpr std::size_t kSweep = 1;
constexpr std::size_t kNoise = 2;

// The text as a whole number of 0 ... 2^64 - 1.
std::optional<std::uint64_t> WholeNumber(const std::string& text) {
    std::uint64_t number = 0;
    // from_chars takes no leading space or sign for an unsigned number and reports overflow as an
    // error. Comparing end with the end of the text also refuses a partly read one: "48k" stops at
    // the k.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

// Stores one option as it is read, so a repeated option keeps its last value. Frequencies,
// duration and level stay as text here, and conflicts between options are left to ResolveSignal
// and ParseOptions.
void SetOption(Options& options, Given& given, const OptionSyntax& option,
               const std::string& value) {
    ideal::MeasurementSettings& signal = options.signal;
    ToneSettings& settings = signal.texts;
    ideal::PcmLayout& layout = signal.layout;
    const std::string_view name = option.name;
    if (name == "--mode") {
        given.mode = ChoiceIndex(option, value);
    } else if (name == "--sweep") {
        signal.sweep =
            ChoiceIndex(option, value) == 0 ? ideal::SweepShape::Linear : ideal::SweepShape::Log;
        given.sweep = true;
    } else if (name == "--noise") {
        constexpr ideal::NoiseColour kColours[] = {
            ideal::NoiseColour::White, ideal::NoiseColour::Pink, ideal::NoiseColour::Brown};
        // The array follows the word order of --noise in kOptions, as kBits and kCarriers below
        // follow theirs.
        signal.noise = kColours[ChoiceIndex(option, value)];
        given.noise = true;
    } else if (name == "--seed") {
        const std::optional<std::uint64_t> seed = WholeNumber(value);
        if (!seed) {
            throw UsageError("--seed must be a whole number from 0 to 18446744073709551615, "
                             "not '" +
                             value + "'");
        }
        signal.seed = *seed;
    } else if (name == "--fade") {
        double milliseconds = 0;
        const auto [end, error] =
            std::from_chars(value.data(), value.data() + value.size(), milliseconds);
        // from_chars also reads "nan" and "inf" as numbers. The negated comparison refuses NaN,
        // for which every ordering is false, and isfinite refuses infinity.
        if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
            !(milliseconds >= 0) || !std::isfinite(milliseconds)) {
            throw UsageError("--fade must be a number of milliseconds, 0 or more, not '" + value +
                             "'");
        }
        signal.fadeMilliseconds = milliseconds;
    } else if (name == "--rate") {
        const std::optional<std::uint64_t> rate = WholeNumber(value);
        // The range is checked on the 64-bit number, before it is narrowed: 4295015296 would
        // otherwise wrap to 48000.
        if (!rate || *rate < ideal::kLowestRate || *rate > ideal::kHighestRate) {
            throw UsageError("--rate must be 8000 to 384000 Hz, not '" + value + "'");
        }
        layout.rate = static_cast<std::uint32_t>(*rate);
    } else if (name == "--bits") {
        constexpr std::uint16_t kBits[] = {16, 24, 32};
        layout.bits = kBits[ChoiceIndex(option, value)];
        given.bits = true;
    } else if (name == "--encoding") {
        layout.encoding =
            ChoiceIndex(option, value) == 0 ? ideal::Encoding::Signed : ideal::Encoding::Float;
    } else if (name == "--channels") {
        // The words are "1" and "2", so the index plus one is the channel count.
        layout.channels = static_cast<std::uint16_t>(ChoiceIndex(option, value) + 1);
        given.channels = true;
    } else if (name == "--channel") {
        constexpr ideal::Carrier kCarriers[] = {ideal::Carrier::Left, ideal::Carrier::Right,
                                                ideal::Carrier::Both};
        layout.carrier = kCarriers[ChoiceIndex(option, value)];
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
        // The cast needs WaveformIndex to number its values from 0 in the word order of --wave.
        settings.WaveIndex = static_cast<WaveformIndex>(ChoiceIndex(option, value));
    } else if (name == "--device") {
        try {
            options.device = StrictInteger(value);
            given.device = true;
        } catch (const ConvertError& error) {
            // Turned into a UsageError, so that a bad device number is reported like other bad
            // options.
            throw UsageError(std::string("--device: ") + error.what());
        }
    } else if (name == "-o" || name == "--output") {
        // getopt_long accepts "--output=" as having a value, an empty one, so that case has to be
        // caught here.
        if (value.empty()) {
            throw UsageError("option " + std::string(name) +
                             " needs a file name, or - for standard output");
        }
        options.output = value;
        given.output = true;
    } else if (name == "--block") {
        signal.block = true;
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
    // A bare ".wav" has nothing before the extension and does not count, while "a.wav" does.
    if (path.size() <= kExtension.size()) {
        return false;
    }
    const std::string_view end = std::string_view(path).substr(path.size() - kExtension.size());
    return std::equal(end.begin(), end.end(), kExtension.begin(), [](char a, char b) {
        // tolower is undefined for negative values other than EOF, which a plain char of a
        // non-ASCII name can be, hence the cast. kExtension must stay in lower case.
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

// The option as the user wrote it in `argument`, without its value.
std::string WrittenName(std::string_view argument) {
    // Without an '=' find gives npos and substr keeps the whole argument; "--rate=48000" becomes
    // "--rate".
    return std::string(argument.substr(0, argument.find('=')));
}

// The long options whose names begin with the one written in `argument`.
std::vector<std::string_view> LongOptionsStartingWith(std::string_view argument) {
    const std::string written = WrittenName(argument);
    std::vector<std::string_view> names;
    for (const OptionSyntax& option : kOptions) {
        // getopt_long accepts unique abbreviations, so prefixes are compared: "--se" fits only
        // --seed, but "--s" fits --sweep and --seed. The size test leaves out the short options.
        if (option.name.size() > 2 && option.name.starts_with(written)) {
            names.push_back(option.name);
        }
    }
    return names;
}

// Why getopt_long refused the argument `argument` (getopt's optopt being `code`).
std::string Refusal(std::string_view argument, int code) {
    // A known code without a value form means that a value was attached, as in "--loop=3". This
    // goes first because the tests below would call such an option ambiguous or unknown.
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

// The mode that --sweep or --noise imply, and the layout that --encoding float and --channel
// left or right imply, unless the options say otherwise.
void ResolveSignal(Options& options, const Given& given) {
    constexpr const char* kModes[] = {"tone", "sweep", "noise"};
    if (given.sweep && given.noise) {
        throw UsageError("--sweep and --noise exclude each other");
    }
    const std::optional<std::size_t> implied = given.noise   ? std::optional(kNoise)
                                               : given.sweep ? std::optional(kSweep)
                                                             : std::nullopt;
    // A written --mode comes first, then the implied one, then tone. With "--noise pink --mode
    // sweep" the two differ, and the check below refuses them.
    const std::size_t mode = given.mode.value_or(implied.value_or(kTone));
    if (implied && mode != *implied) {
        throw UsageError(std::string(given.noise ? "--noise" : "--sweep") + " needs --mode " +
                         kModes[*implied] + ", not --mode " + kModes[mode]);
    }
    ideal::MeasurementSettings& signal = options.signal;
    signal.texts.ConstantMode = mode == kTone;
    // "--mode noise" alone means white noise. ConstantMode is false for sweep and noise alike, so
    // it is the colour being set that tells them apart.
    if (mode == kNoise && !signal.noise) {
        signal.noise = ideal::NoiseColour::White;
    }
    ideal::PcmLayout& layout = signal.layout;
    if (layout.encoding == ideal::Encoding::Float) {
        // Only a written --bits is a conflict; otherwise the 32 bits are filled in silently. The
        // carrier and the channel count below follow the same pattern.
        if (given.bits && layout.bits != 32) {
            throw UsageError("--encoding float needs --bits 32, not --bits " +
                             std::to_string(layout.bits));
        }
        layout.bits = 32;
    }
    if (layout.carrier != ideal::Carrier::Both) {
        if (given.channels && layout.channels != 2) {
            throw UsageError(std::string("--channel ") +
                             (layout.carrier == ideal::Carrier::Left ? "left" : "right") +
                             " needs --channels 2, not --channels 1");
        }
        layout.channels = 2;
    }
}

} // namespace

std::span<const OptionSyntax> OptionTable() {
    // The table has static storage, so the span stays valid for the whole run.
    return kOptions;
}

Options ParseOptions(int argc, char* const* argv) {
    // The '+' stops the scan at the first argument that is not an option, and the ':' makes a
    // missing value return ':' instead of '?', so the two errors can be worded apart.
    std::string shortOptions = "+:";
    std::vector<option> longOptions;
    for (std::size_t i = 0; i < kOptions.size(); ++i) {
        const OptionSyntax& syntax = kOptions[i];
        const int argument = syntax.value.empty() ? no_argument : required_argument;
        if (syntax.name.size() == 2) {
            shortOptions += syntax.name[1];
            shortOptions += argument == required_argument ? ":" : "";
        } else {
            // getopt_long wants the name without its dashes and ended by a null, which holds
            // because the table's names come from string literals. With a null flag pointer it
            // returns the code given here.
            longOptions.push_back({syntax.name.data() + 2, argument, nullptr, CodeOf(i)});
        }
    }
    // getopt_long finds the end of the list by this entry of zeros.
    longOptions.push_back({});

    Options options;
    Given given;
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
            // Only an option that getopt knows can lack its value, so optopt is a code from the
            // table and the lookup finds it.
            const OptionSyntax* option = OptionOfCode(optopt);
            throw UsageError("option " + std::string(option->name) + " needs a value");
        }
        const OptionSyntax& option = *OptionOfCode(code);
        // optarg is null for an option that takes no value; SetOption then gets an empty string.
        SetOption(options, given, option, optarg ? optarg : "");
        // Help and version end the scan at once, so later arguments go unread and the checks
        // below, such as the one for an output, do not apply.
        if (options.help || options.version) {
            return options;
        }
    }
    // Whatever remains is an operand, such as a stray word or anything after "--", and none is
    // accepted.
    if (optind < argc) {
        throw UsageError("unexpected argument " + std::string(argv[optind]));
    }
    // Runs after the scan, so the order in which options were written does not matter to their
    // combination.
    ResolveSignal(options, given);
    if (!given.output && !options.play && !options.listDevices) {
        throw UsageError("no output given: use -o FILE, -o - for standard output, or --play");
    }
    if (options.loop && !options.play) {
        throw UsageError("--loop needs --play");
    }
    if (given.device && !options.play) {
        throw UsageError("--device needs --play");
    }
    if (options.raw && options.wav) {
        throw UsageError("--raw and --wav exclude each other");
    }
    // The name decides only when neither format was asked for: "-o Tone.WAV" sets wav, but with
    // --raw it stays false.
    options.wav = options.wav || (!options.raw && NamesWavFile(options.output));
    return options;
}

} // namespace kelvaro::render
