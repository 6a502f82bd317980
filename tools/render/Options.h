// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The command line of kelvaro-render: its options as --help, the manual page and the bash
// completion show them, and the parser that reads them by getopt's rules (-oFILE, -o FILE,
// --output=FILE, --output FILE, unambiguous abbreviations of long options, -- ending the
// options).

#include "signal/ideal/Measurement.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvaro::render {

// Joined from adjacent literals, so KELVARO_VERSION must be defined as a string literal.
inline constexpr const char* kVersion = "kelvaro-render " KELVARO_VERSION "\n";

// What follows the message of a usage error.
inline constexpr const char* kUsageHint = "Try 'kelvaro-render --help' for more information.\n";

inline constexpr const char* kUsage =
    "Usage: kelvaro-render [OPTION]... -o FILE|-\n"
    "  or:  kelvaro-render --play [OPTION]...\n"
    "Renders a tone, a sweep or noise as PCM (default: 16-bit mono at 44100 Hz).\n"
    "Texts are read exactly as the window reads its controls.\n"
    "\n"
    "  --mode tone|sweep|noise    a constant tone, a sweep or noise (default: tone)\n"
    "  --freq TEXT                frequency of the tone in Hz (default: 1000)\n"
    "  --init TEXT                start frequency of the sweep in Hz (default: 100)\n"
    "  --final TEXT               end frequency of the sweep in Hz (default: 10000)\n"
    "  --duration TEXT            seconds of the signal (default: 3)\n"
    "  --level TEXT               level in dB (default: 0); of noise, its RMS level\n"
    "  --wave sine|square|triangle  waveform (default: sine)\n"
    "  --sweep linear|log         a linear or an exponential sweep (default: linear)\n"
    "  --noise white|pink|brown   the colour of the noise (default: white)\n"
    "  --seed N                   the noise's seed, 0 to 2^64 - 1 (default: 1)\n"
    "  --fade MS                  raised-cosine fades of MS milliseconds at the\n"
    "                             start and the end (default: 0)\n"
    "  --rate HZ                  sample rate, 8000 to 384000 Hz (default: 44100)\n"
    "  --bits 16|24|32            bits per sample (default: 16; 32 for float)\n"
    "  --encoding signed|float    signed integers, or IEEE floats of 32 bits\n"
    "                             (default: signed)\n"
    "  --channels 1|2             channels (default: 1)\n"
    "  --channel left|right|both  the channel that carries the signal, the other\n"
    "                             one silent; left and right imply 2 channels\n"
    "                             (default: both)\n"
    "  --block                    write a tone's one-second block only, as it loops\n"
    "  --full-duration            write a tone DURATION seconds long (the default)\n"
    "  --wav                      write a WAV file, whatever the file's name\n"
    "  --raw                      write raw PCM, also to a file named *.wav\n"
    "  -o, --output FILE|-        the file to write: WAV when its name ends in\n"
    "                             .wav, else raw little-endian interleaved PCM;\n"
    "                             - for standard output\n"
    "  --play                     play the signal on a sound device in its own\n"
    "                             format: a tone DURATION seconds, a sweep or noise\n"
    "                             once (-o is then optional)\n"
    "  --device N                 the device to play on, by its id (default: the\n"
    "                             system's)\n"
    "  --loop                     play the signal over and over until Ctrl+C\n"
    "  --list-devices             list the sound devices with their ids\n"
    "  -h, --help                 show this help\n"
    "  --version                  show the program's version\n"
    "\n"
    "Options take their values as -o FILE, -oFILE, --option TEXT or --option=TEXT;\n"
    "-- ends the options.\n"
    "\n"
    "Exit status: 0 on success; 1 when the output cannot be written or memory runs\n"
    "out; 2 when the settings give no signal or the options are wrong; 3 when the\n"
    "sound device fails.\n";

// One option as --help and the manual page show it: its name, and what its value looks like
// (empty for none, "a|b|c" for one of the words a, b and c, else a placeholder such as TEXT).
struct OptionSyntax {
    std::string_view name;
    std::string_view value;
};

// Every option the parser takes, in the order of --help.
std::span<const OptionSyntax> OptionTable();

// Kept as its own type so that Run can add the program's name and kUsageHint to the message and
// end with status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Options {
    // The signal; its `block` is set by --block, for a tone's file.
    ideal::MeasurementSettings signal;
    bool wav = false; // --wav, or a file named *.wav without --raw
    bool raw = false;
    bool help = false;
    bool version = false;
    // Empty when no output was given, in which case the signal is synthesized but not written; "-"
    // is standard output.
    std::string output;
    bool play = false;
    bool loop = false;
    bool listDevices = false;
    // Stays -1 without --device, and is passed on to the sound device as it is.
    std::int32_t device = -1;
};

// Raises UsageError for an unknown or ambiguous option, a missing, unexpected or out-of-range
// value, options that contradict each other, an argument that is no option, or nothing to do; its
// message names the problem. `argv` is left as it is.
Options ParseOptions(int argc, char* const* argv);

} // namespace kelvaro::render
