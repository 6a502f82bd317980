#include "WaveOut.h"

#include "OutputDevice.h"
#include "signal/Errors.h"

#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace kelvaro::audio {

namespace {

const Backend& SelectedBackend() {
    const char* choice = std::getenv("KELVARO_AUDIO");
    return choice && std::string_view(choice) == "null" ? NullBackend() : QtMultimediaBackend();
}

} // namespace

std::string FormatProblem(const WaveFormat& format) {
    const bool sizes =
        format.bitsPerSample == 8 || format.bitsPerSample == 16 || format.bitsPerSample == 32;
    if (format.formatTag != WaveFormat::kPcm || !sizes || format.channels == 0 ||
        format.samplesPerSecond == 0) {
        return "the format is not supported";
    }
    if (format.blockAlign != format.channels * format.bitsPerSample / 8 ||
        format.averageBytesPerSecond != format.samplesPerSecond * format.blockAlign) {
        return "the format is inconsistent";
    }
    return {};
}

std::string NameForMessages(const std::vector<std::string>& names, DeviceId id,
                            const std::string& defaultName) {
    if (id.value == DeviceId::kDefault) {
        return defaultName;
    }
    if (id.value >= 0 && static_cast<std::size_t>(id.value) < names.size()) {
        return names[static_cast<std::size_t>(id.value)];
    }
    return "device " + std::to_string(id.value);
}

WaveOut::WaveOut() = default;

WaveOut::~WaveOut() {
    Close();
}

std::vector<std::string> WaveOut::DeviceNames() {
    return SelectedBackend().deviceNames();
}

void WaveOut::Open(DeviceId id, const WaveFormat& format) {
    Close();
    device_ = SelectedBackend().open(id, format);
}

void WaveOut::Prepare(WaveHeader& header) {
    header.flags.fetch_or(kHeaderPrepared);
}

void WaveOut::Write(WaveHeader& header) {
    if (!device_) {
        throw std::logic_error("WaveOut::Write on a device that is not open");
    }
    header.flags.fetch_and(~kHeaderDone);
    try {
        device_->Start(header);
    } catch (const SoundDeviceError&) {
        device_.reset();
        header.flags.fetch_or(kHeaderDone);
        throw;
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
    return device_ ? device_->Name() : std::string();
}

std::string WaveOut::Failure() const {
    return device_ ? device_->Failure() : std::string();
}

} // namespace kelvaro::audio
