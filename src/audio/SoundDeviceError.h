// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Error.h"

#include <string>

namespace kelvaro {

// A sound device that cannot be opened or started: "Cannot open the sound device "NAME": REASON".
class SoundDeviceError : public Error {
public:
    SoundDeviceError(const std::string& deviceName, const std::string& reason);
    const std::string& Reason() const { return reason_; }

protected:
    struct Message {
        std::string text;
    };
    SoundDeviceError(Message message, const std::string& reason);

private:
    std::string reason_;
};

// A sound device that stopped by itself while it played: "The sound device "NAME" stopped:
// REASON". Caught as a SoundDeviceError.
class SoundDeviceStopped : public SoundDeviceError {
public:
    SoundDeviceStopped(const std::string& deviceName, const std::string& reason);
};

} // namespace kelvaro
