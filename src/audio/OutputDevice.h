// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a backend of the wave output layer does, and what WaveOut has done before it asks.
//
// WaveOut checks the device id against the backend's list, the format's consistency and the
// block's loop flags, and names the device in every failure. A backend only lists, opens and
// streams: its failures carry a reason alone, which WaveOut turns into SoundDeviceError with the
// device's name. Every call of a backend comes from the thread that owns the WaveOut.

#include "WaveOut.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvaro::audio {

// A backend's failure: what() is the reason, such as "the sound server cannot be reached".
class BackendError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Device {
    std::string name; // what the user sees: the device list's item
    std::string key;  // what the backend opens it by
};

struct DeviceList {
    std::vector<Device> devices; // in id order
    std::optional<std::size_t> defaultIndex;
};

// One open device of a backend.
class OutputDevice {
public:
    // Releases the device; the block, if any, has been stopped by then.
    virtual ~OutputDevice() = default;

    // Starts playing the block from its first sample, dropping whatever was still queued. The
    // header's loop fields are final; the block is not empty and plays at least once. The device
    // sets the done bit when the block has been heard to its end, or on a failure.
    virtual void Start(WaveHeader& header) = 0;
    // Stops playback and sets the done bit of the block being played. When it returns the
    // device no longer reads the block; what it has already handed on may play out briefly.
    virtual void Stop() = 0;
    // Why playback ended by itself before its end; empty when it did not.
    virtual std::string Failure() const = 0;
};

// A backend is a table of its two operations; both raise BackendError.
struct Backend {
    DeviceList (*list)();
    // `device` comes from the list; `format` is a consistent PCM format.
    std::unique_ptr<OutputDevice> (*open)(const Device& device, const WaveFormat& format);
};

const Backend& PulseBackend();
const Backend& NullBackend();

} // namespace kelvaro::audio
