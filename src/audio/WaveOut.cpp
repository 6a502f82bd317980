// SPDX-License-Identifier: GPL-3.0-or-later
#include "WaveOut.h"

#include "OutputDevice.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace kelvaro::audio {

namespace {

// Stands for the device in messages when the list cannot say which one it is.
constexpr const char* kDefaultDeviceName = "default device";
constexpr const char* kDeviceGone = "the device is no longer available";

const Backend& SelectedBackend() {
    // The variable is read on each call. Unset gives null, which must be tested before the
    // string_view is built.
    const char* choice = std::getenv("KELVARO_AUDIO");
    return choice && std::string_view(choice) == "null" ? NullBackend() : PulseBackend();
}

// The reason a format cannot be played, or empty when it is one the devices take as it is:
// PCM of 8, 16, 24 (packed in 3 bytes) or 32 bits, or 32-bit float; mono or stereo; 8 kHz to
// 384 kHz; with the block size and byte rate that these give.
std::string FormatProblem(const WaveFormat& format) {
    const bool pcm = format.formatTag == WaveFormat::kPcm &&
                     (format.bitsPerSample == 8 || format.bitsPerSample == 16 ||
                      format.bitsPerSample == 24 || format.bitsPerSample == 32);
    const bool real = format.formatTag == WaveFormat::kIeeeFloat && format.bitsPerSample == 32;
    if (!(pcm || real) || format.channels < 1 || format.channels > 2 ||
        format.samplesPerSecond < 8000 || format.samplesPerSecond > 384000) {
        return "the format is not supported";
    }
    if (format.blockAlign != format.channels * format.bitsPerSample / 8 ||
        format.averageBytesPerSecond != format.samplesPerSecond * format.blockAlign) {
        return "the format is inconsistent";
    }
    return {};
}

// The device that `id` selects, if there is one.
const Device* Find(const DeviceList& list, DeviceId id) {
    if (id.value == DeviceId::kDefault) {
        return list.defaultIndex ? &list.devices[*list.defaultIndex] : nullptr;
    }
    if (id.value >= 0 && static_cast<std::size_t>(id.value) < list.devices.size()) {
        return &list.devices[static_cast<std::size_t>(id.value)];
    }
    return nullptr;
}

// The list that DeviceNames() last gave, kept so that an id means the same device for as long
// as that list lives, whatever the server adds or removes meanwhile.
struct ListedDevices {
    std::mutex mutex;
    std::optional<DeviceList> list;
};

ListedDevices& Listed() {
    static ListedDevices listed;
    return listed;
}

// The device that `id` means in the listed devices, looked up by its key in `current`, the
// backend's list now; `name` becomes the name the list shows for it. A listed device that is no
// longer there raises BackendError.
const Device* Resolve(const DeviceList& current, DeviceId id, std::string& name) {
    if (id.value == DeviceId::kDefault) {
        const Device* device = Find(current, id);
        if (device) {
            name = device->name;
        }
        return device;
    }
    ListedDevices& listed = Listed();
    const std::lock_guard lock(listed.mutex);
    if (!listed.list) {
        listed.list = current;
    }
    const Device* wanted = Find(*listed.list, id);
    if (!wanted) {
        return nullptr;
    }
    name = wanted->name;
    const auto now = std::find_if(current.devices.begin(), current.devices.end(),
                                  [&](const Device& device) { return device.key == wanted->key; });
    if (now == current.devices.end()) {
        throw BackendError(kDeviceGone);
    }
    return &*now;
}

std::string NameForMessages(DeviceId id) {
    return id.value == DeviceId::kDefault ? kDefaultDeviceName
                                          : "device " + std::to_string(id.value);
}

} // namespace

// A steady tone of 5 seconds gives 5 passes, a sweep 1. A steady tone of 0 seconds gives 0, which
// Write finishes without starting the device.
std::uint32_t LoopCountOf(bool looped, bool steadyTone, std::uint32_t durationSeconds) {
    if (looped) {
        return kLoopForever;
    }
    return steadyTone ? durationSeconds : 1;
}

void FillHeader(WaveHeader& header, std::span<const std::uint8_t> block, std::uint32_t loops) {
    header.data = block.data();
    header.bufferLength = static_cast<std::uint32_t>(block.size());
    // Overwrites all flags, the prepared bit included, so fill the header before Prepare.
    header.flags = kHeaderLoopBlock;
    header.loops = loops;
    header.reserved = 0;
}

WaveOut::WaveOut() = default;

WaveOut::~WaveOut() {
    Close();
}

std::vector<std::string> WaveOut::DeviceNames() {
    DeviceList list;
    try {
        list = SelectedBackend().list();
    } catch (const BackendError& error) {
        throw SoundDeviceError(kDefaultDeviceName, error.what());
    }
    std::vector<std::string> names;
    for (const Device& device : list.devices) {
        names.push_back(device.name);
    }
    ListedDevices& listed = Listed();
    const std::lock_guard lock(listed.mutex);
    listed.list = std::move(list);
    return names;
}

void WaveOut::Open(DeviceId id, const WaveFormat& format) {
    Close();
    const Backend& backend = SelectedBackend();
    std::string name = NameForMessages(id);
    try {
        const DeviceList list = backend.list();
        const Device* device = Resolve(list, id, name);
        if (!device) {
            throw BackendError(id.value == DeviceId::kDefault ? "there is no sound device"
                                                              : "there is no such device");
        }
        if (const std::string problem = FormatProblem(format); !problem.empty()) {
            throw BackendError(problem);
        }
        device_ = backend.open(*device, format);
        name_ = name;
    } catch (const BackendError& error) {
        throw SoundDeviceError(name, error.what());
    }
}

void WaveOut::Prepare(WaveHeader& header) {
    header.flags.fetch_or(kHeaderPrepared);
}

void WaveOut::Write(WaveHeader& header) {
    if (!device_) {
        throw std::logic_error("WaveOut::Write on a device that is not open");
    }
    // Cleared before Start, since the device's thread may set it again as soon as playback begins.
    header.flags.fetch_and(~kHeaderDone);
    const bool looped = (header.flags.load() & kHeaderLoopBlock) == kHeaderLoopBlock;
    if (header.bufferLength == 0 || (looped && header.loops == 0)) {
        // Even a block that plays nothing ends the one before it.
        device_->Stop();
        header.flags.fetch_or(kHeaderDone);
        return;
    }
    try {
        device_->Start(header);
    } catch (const BackendError& error) {
        // Dropping the device leaves the WaveOut closed, and the done bit releases anyone polling
        // the header. name_ survives for the message.
        device_.reset();
        header.flags.fetch_or(kHeaderDone);
        throw SoundDeviceError(name_, error.what());
    }
}

void WaveOut::Reset() {
    if (device_) {
        device_->Stop();
    }
}

void WaveOut::Unprepare(WaveHeader& header) {
    header.flags.fetch_and(~kHeaderPrepared);
}

void WaveOut::Close() {
    if (device_) {
        device_->Stop();
        device_.reset();
    }
}

bool WaveOut::IsOpen() const {
    return device_ != nullptr;
}

std::string WaveOut::DeviceName() const {
    return device_ ? name_ : std::string();
}

std::string WaveOut::Failure() const {
    return device_ ? device_->Failure() : std::string();
}

} // namespace kelvaro::audio
