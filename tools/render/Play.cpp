#include "Play.h"

#include "audio/WaveOut.h"
#include "signal/numeric/Conversions.h"

#include <chrono>
#include <csignal>
#include <thread>

namespace kelvaro::render {

namespace {

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) {
    interrupted = 1;
}

} // namespace

void ListDevices(std::ostream& out) {
    const std::vector<std::string> names = audio::WaveOut::DeviceNames();
    for (std::size_t id = 0; id < names.size(); ++id) {
        out << id << ": " << names[id] << "\n";
    }
}

void Play(const SignalStream& stream, const Options& options) {
    if (stream.Size() == 0) {
        return;
    }
    // A stop asked for at any moment from here on ends the tone in order: reset, then close.
    interrupted = 0;
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    audio::WaveHeader header;
    // A negative duration is read unsigned, as the device's loop count is.
    audio::FillHeader(
        header, stream.Bytes(),
        audio::LoopCountOf(options.loop, options.settings.ConstantMode,
                           static_cast<std::uint32_t>(LenientInteger(options.settings.Duration))));
    audio::WaveOut device;
    device.Open(audio::DeviceId{options.device}, audio::WaveFormat{});
    device.Prepare(header);
    if (!interrupted) {
        device.Write(header);
    }
    while (!header.IsDone() && !interrupted) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    device.Reset();
    device.Unprepare(header);
    const std::string failure = device.Failure();
    const std::string name = device.DeviceName();
    device.Close();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (!failure.empty()) {
        throw SoundDeviceStopped(name, failure);
    }
}

} // namespace kelvaro::render
