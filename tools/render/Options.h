/*
 * The contract between the command line and the rest of the renderer: the texts it prints, the
 * error for a wrong command line, and the parsed settings. ParseOptions fills an Options once, and
 * rendering and playback then read it as const.
 */
#pragma once

#include "signal/numeric/ToneRequest.h"

#include <stdexcept>
#include <string>

namespace kelvaro::render {

// Joined from adjacent literals, so KELVARO_VERSION must be defined as a string literal.
inline constexpr const char* kVersion = "kelvaro-render " KELVARO_VERSION "\n";

// What follows the message of a usage error.
inline constexpr const char* kUsageHint = "Try 'kelvaro-render --help' for more information.\n";

// Printed as it stands, so a new option or a changed default must be entered here by hand as well
// as in the parser and the settings.
inline constexpr const char* kUsage =
    "Usage: kelvaro-render [OPTION]... -o FILE|-\n"
    "Renders the signal of the given settings as 16-bit mono PCM at 44100 Hz.\n"
    "Texts are read exactly as the window reads its controls.\n"
    "\n"
    "  --mode tone|sweep          a constant tone of one second, or a sweep (default: tone)\n"
    "  --freq TEXT                frequency of the tone in Hz (default: 1000)\n"
    "  --init TEXT                start frequency of the sweep in Hz (default: 100)\n"
    "  --final TEXT               end frequency of the sweep in Hz (default: 10000)\n"
    "  --duration TEXT            seconds of the sweep, or of the tone as it plays\n"
    "                             (default: 3)\n"
    "  --level TEXT               level in dB (default: 0)\n"
    "  --wave sine|square|triangle  waveform (default: sine)\n"
    "  --wav                      write a WAV file, whatever the file's name\n"
    "  --raw                      write raw PCM, also to a file named *.wav\n"
    "  --full-duration            write a tone as it plays: its second DURATION times\n"
    "  -o, --output FILE|-        the file to write (WAV when its name ends in .wav, else\n"
    "                             raw PCM), or - for standard output\n"
    "  --play                     play the signal on a sound device: a tone DURATION times\n"
    "                             its one second, a sweep once (-o is then optional)\n"
    "  --device N                 the device to play on, by its id (default: the system's)\n"
    "  --loop                     play the signal over and over until Ctrl+C\n"
    "  --list-devices             list the sound devices with their ids\n"
    "  --help                     show this help\n"
    "  --version                  show the program's version\n"
    "\n"
    "Every option also takes the form --option=TEXT, for texts that begin with '-'.\n"
    "Exit status: 0 on success, 1 when the file cannot be written, 2 when the settings\n"
    "give no signal or the options are wrong, 3 when the sound device fails.\n";

// Kept as its own type so that Run can add the program's name and kUsageHint to the message and
// end with status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// After a normal parse, `wav` and `raw` are never both true and `loop` implies `play`. With `help`
// or `version` set the parse stopped early, so neither is assured.
struct Options {
    // Numbers are still texts here and may be malformed.
    ToneSettings settings;
    bool wav = false; // --wav, or a file named *.wav without --raw
    // Serves only to settle `wav` during parsing; the writing code looks at `wav` alone.
    bool raw = false;
    // Changes the file of a constant tone only: with a duration of "3" its one second is written
    // three times, while a sweep is still written once.
    bool fullDuration = false;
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

// Raises UsageError for an unknown option, a missing or unexpected value, an argument that is no
// option, or nothing to do; its message names the problem.
Options ParseOptions(int argc, const char* const* argv);

} // namespace kelvaro::render
