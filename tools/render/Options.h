#pragma once

// The command line of kelvaro-render: its options as --help, the manual page and the bash
// completion show them, and the parser that reads them by getopt's rules (-oFILE, -o FILE,
// --output=FILE, --output FILE, unambiguous abbreviations of long options, -- ending the
// options).

#include "signal/numeric/ToneRequest.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvaro::render {

inline constexpr const char* kVersion = "kelvaro-render " KELVARO_VERSION "\n";

// What follows the message of a usage error.
inline constexpr const char* kUsageHint = "Try 'kelvaro-render --help' for more information.\n";

inline constexpr const char* kUsage =
    "Usage: kelvaro-render [OPTION]... -o FILE|-\n"
    "  or:  kelvaro-render --play [OPTION]...\n"
    "Renders the signal of the given settings as 16-bit mono PCM at 44100 Hz.\n"
    "Texts are read exactly as the window reads its controls.\n"
    "\n"
    "  --mode tone|sweep          a constant tone, or a sweep (default: tone)\n"
    "  --freq TEXT                frequency of the tone in Hz (default: 1000)\n"
    "  --init TEXT                start frequency of the sweep in Hz (default: 100)\n"
    "  --final TEXT               end frequency of the sweep in Hz (default: 10000)\n"
    "  --duration TEXT            seconds of the signal (default: 3)\n"
    "  --level TEXT               level in dB (default: 0)\n"
    "  --wave sine|square|triangle  waveform (default: sine)\n"
    "  --block                    write a tone's one-second block only, as it loops\n"
    "  --full-duration            write a tone DURATION seconds long (the default)\n"
    "  --wav                      write a WAV file, whatever the file's name\n"
    "  --raw                      write raw PCM, also to a file named *.wav\n"
    "  -o, --output FILE|-        the file to write (WAV when its name ends in .wav, else\n"
    "                             raw PCM), or - for standard output\n"
    "  --play                     play the signal on a sound device: a tone DURATION\n"
    "                             seconds, a sweep once (-o is then optional)\n"
    "  --device N                 the device to play on, by its id (default: the system's)\n"
    "  --loop                     play the signal over and over until Ctrl+C\n"
    "  --list-devices             list the sound devices with their ids\n"
    "  -h, --help                 show this help\n"
    "  --version                  show the program's version\n"
    "\n"
    "Options take their values as -o FILE, -oFILE, --option TEXT or --option=TEXT;\n"
    "-- ends the options.\n"
    "\n"
    "Exit status: 0 on success; 1 when the output cannot be written or memory runs out;\n"
    "2 when the settings give no signal or the options are wrong; 3 when the sound\n"
    "device fails.\n";

// One option as --help and the manual page show it: its name, and what its value looks like
// (empty for none, "a|b|c" for one of the words a, b and c, else a placeholder such as TEXT).
struct OptionSyntax {
    std::string_view name;
    std::string_view value;
};

// Every option the parser takes, in the order of --help.
std::span<const OptionSyntax> OptionTable();

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Options {
    ToneSettings settings;
    bool wav = false; // --wav, or a file named *.wav without --raw
    bool raw = false;
    bool block = false; // a tone's file: its one-second block only
    bool help = false;
    bool version = false;
    std::string output;
    bool play = false;
    bool loop = false;
    bool listDevices = false;
    std::int32_t device = -1;
};

// Raises UsageError for an unknown or ambiguous option, a missing or unexpected value, an
// argument that is no option, or nothing to do; its message names the problem. `argv` is left as
// it is.
Options ParseOptions(int argc, char* const* argv);

} // namespace kelvaro::render
