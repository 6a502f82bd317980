#pragma once

// Playing and listing the sound devices need Qt Multimedia, whose libraries take most of a short
// render's time just to load. They live in a program of their own, kelvaro-render-audio, and
// kelvaro-render hands a run over to it only for --play and --list-devices.

#include "Options.h"
#include "signal/SignalStream.h"

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>

namespace kelvaro::render {

// The sound devices for one run (see Play.h).
class Sound {
public:
    virtual ~Sound() = default;
    virtual void ListDevices(std::ostream& out) = 0;
    virtual void Play(const SignalStream& stream, const Options& options) = 0;
};

// Opens the sound devices for a run on the program's arguments, which must outlive them.
using OpenSound = std::function<std::unique_ptr<Sound>(int& argc, char** argv)>;

// The sound program could not be started; what() names it and says why.
class SoundProgramError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kelvaro::render
