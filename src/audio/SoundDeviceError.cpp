/*
 * Joins device name and reason into the error text, keeping the reason separately.
 */
#include "SoundDeviceError.h"

namespace kelvaro {

SoundDeviceError::SoundDeviceError(const std::string& deviceName, const std::string& reason)
    : Error("Cannot open the sound device \"" + deviceName + "\": " + reason), reason_(reason) {}

} // namespace kelvaro
