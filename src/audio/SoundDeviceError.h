#pragma once

#include "base/Error.h"

#include <string>

namespace kelvaro {

// A sound device that cannot be opened or started: "Cannot open the sound device "NAME": REASON".
class SoundDeviceError : public Error {
public:
    SoundDeviceError(const std::string& deviceName, const std::string& reason);
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

} // namespace kelvaro
