#pragma once

#include "signal/ToneRequest.h"

#include <stdexcept>
#include <string>

namespace kelvaro::render {

inline constexpr const char* kUsage =
    "Usage: kelvaro-render [OPTION]... -o FILE|-\n"
    "Renders the signal of the given settings as 16-bit mono PCM at 44100 Hz.\n"
    "Texts are read exactly as the window reads its controls.\n"
    "\n"
    "  --mode tone|sweep          a constant tone of one second, or a sweep (default: tone)\n"
    "  --freq TEXT                frequency of the tone in Hz (default: 1000)\n"
    "  --init TEXT                start frequency of the sweep in Hz (default: 100)\n"
    "  --final TEXT               end frequency of the sweep in Hz (default: 10000)\n"
    "  --duration TEXT            length of the sweep in seconds (default: 3)\n"
    "  --level TEXT               level in dB (default: 0)\n"
    "  --wave sine|square|triangle  waveform (default: sine)\n"
    "  --wav                      write a WAV file instead of raw PCM\n"
    "  -o FILE|-                  the file to write, or - for standard output\n"
    "  --play                     play the signal on a sound device: a tone DURATION times\n"
    "                             its one second, a sweep once (-o is then optional)\n"
    "  --device N                 the device to play on, by its id (default: the system's)\n"
    "  --loop                     play the signal over and over until Ctrl+C\n"
    "  --list-devices             list the sound devices with their ids\n"
    "  --help                     show this help\n"
    "\n"
    "Every option also takes the form --option=TEXT, for texts that begin with '-'.\n"
    "Exit status: 0 on success, 1 when the file cannot be written, 2 when the settings\n"
    "give no signal or the options are wrong, 3 when the sound device fails.\n";

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Options {
    ToneSettings settings;
    bool wav = false;
    bool help = false;
    std::string output;
    bool play = false;
    bool loop = false;
    bool listDevices = false;
    std::int32_t device = -1;
};

// Raises UsageError for an unknown option, a missing value, or nothing to do.
Options ParseOptions(int argc, const char* const* argv);

} // namespace kelvaro::render
