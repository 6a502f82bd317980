#pragma once

#include "WaveOut.h"

#include <memory>
#include <string>
#include <vector>

namespace kelvaro::audio {

// One open device of a backend. Its calls come from the thread that owns the WaveOut.
class OutputDevice {
public:
    virtual ~OutputDevice() = default;

    virtual std::string Name() const = 0;
    // Starts playing the block at once; the device sets the header's done bit when it has
    // finished. Raises SoundDeviceError when playback cannot start.
    virtual void Start(WaveHeader& header) = 0;
    // Stops playback at once and sets the done bit of the block being played. When it returns
    // the device no longer reads the block.
    virtual void Stop() = 0;
    // Why playback ended by itself before its end; empty when it did not.
    virtual std::string Failure() const = 0;
};

// A backend is a table of its two operations.
struct Backend {
    std::vector<std::string> (*deviceNames)();
    // Raises SoundDeviceError when the device does not exist or refuses the format.
    std::unique_ptr<OutputDevice> (*open)(DeviceId id, const WaveFormat& format);
};

const Backend& QtMultimediaBackend();
const Backend& NullBackend();

// The reason a format cannot be played, or empty when it is a consistent PCM format.
std::string FormatProblem(const WaveFormat& format);

// The name that stands for a device id in messages: the device's name, or a description of
// the id when there is no such device.
std::string NameForMessages(const std::vector<std::string>& names, DeviceId id,
                            const std::string& defaultName);

} // namespace kelvaro::audio
