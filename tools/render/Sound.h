// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Playing and listing the sound devices need the sound server's client library, which loads some
// thirty libraries of its own. They live in a program of their own, kelvaro-render-audio, and
// kelvaro-render hands a run over to it only for --play and --list-devices, so that a render
// loads none of them.

#include "Options.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <stdexcept>

namespace kelvaro::render {

// The sound devices for one run (see Play.h).
class Sound {
public:
    virtual ~Sound() = default;
    virtual void ListDevices(std::ostream& out) = 0;
    virtual void Play(std::span<const std::uint8_t> signal, const Options& options,
                      bool toneBlock) = 0;
};

// Opens the sound devices for a run on the program's arguments, which must outlive them.
using OpenSound = std::function<std::unique_ptr<Sound>(int& argc, char** argv)>;

// The sound program could not be started; what() names it and says why.
class SoundProgramError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kelvaro::render
