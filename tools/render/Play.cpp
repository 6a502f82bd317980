// SPDX-License-Identifier: GPL-3.0-or-later
#include "Play.h"

#include "audio/WaveOut.h"
#include "signal/numeric/Conversions.h"
#include "signal/numeric/ValueErrors.h"

#include <chrono>
#include <csignal>
#include <limits>
#include <string>
#include <thread>

namespace kelvaro::render {

namespace {

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) {
    interrupted = 1;
}

// The device's format for the layout: the file's rate, channels and samples, converted nowhere.
audio::WaveFormat FormatOf(const ideal::PcmLayout& layout) {
    audio::WaveFormat format;
    format.formatTag = layout.encoding == ideal::Encoding::Float ? audio::WaveFormat::kIeeeFloat
                                                                 : audio::WaveFormat::kPcm;
    format.channels = layout.channels;
    format.samplesPerSecond = layout.rate;
    format.bitsPerSample = layout.bits;
    format.blockAlign = static_cast<std::uint16_t>(layout.channels * layout.bits / 8);
    format.averageBytesPerSecond = layout.rate * format.blockAlign;
    return format;
}

} // namespace

void ListDevices(std::ostream& out) {
    const std::vector<std::string> names = audio::WaveOut::DeviceNames();
    for (std::size_t id = 0; id < names.size(); ++id) {
        out << id << ": " << names[id] << "\n";
    }
}

void Play(std::span<const std::uint8_t> signal, const Options& options, bool toneBlock) {
    if (signal.empty()) {
        return;
    }
    // The device's block counts its bytes in 32 bits.
    if (signal.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw RangeError("A signal of " + std::to_string(signal.size()) +
                         " bytes is too long to play: the sound device takes at most 4 GiB");
    }
    // A stop asked for at any moment from here on ends the tone in order: reset, then close.
    interrupted = 0;
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    audio::WaveHeader header;
    // A negative duration is read unsigned, as the device's loop count is.
    audio::FillHeader(header, signal,
                      audio::LoopCountOf(options.loop, toneBlock,
                                         static_cast<std::uint32_t>(
                                             LenientInteger(options.signal.texts.Duration))));
    audio::WaveOut device;
    device.Open(audio::DeviceId{options.device}, FormatOf(options.signal.layout));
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
