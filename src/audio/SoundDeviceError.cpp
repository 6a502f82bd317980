// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoundDeviceError.h"

namespace kelvaro {

// The Message wrapper makes overload resolution pick the protected constructor, where two plain
// strings would call this one again. The bare reason goes along separately, so Reason() returns it
// without the sentence around it.
SoundDeviceError::SoundDeviceError(const std::string& deviceName, const std::string& reason)
    : SoundDeviceError(Message{"Cannot open the sound device \"" + deviceName + "\": " + reason},
                       reason) {}

SoundDeviceError::SoundDeviceError(Message message, const std::string& reason)
    : Error(message.text), reason_(reason) {}

SoundDeviceStopped::SoundDeviceStopped(const std::string& deviceName, const std::string& reason)
    : SoundDeviceError(Message{"The sound device \"" + deviceName + "\" stopped: " + reason},
                       reason) {}

} // namespace kelvaro
