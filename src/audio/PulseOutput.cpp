// SPDX-License-Identifier: GPL-3.0-or-later
// The sound server backend: the device list is the server's sinks, and an open device is a warm
// stream of the pool (StreamPool.h, WarmStream.h).

#include "OutputDevice.h"
#include "PulseConnection.h"
#include "StreamPool.h"

namespace kelvaro::audio {

namespace {

// The stream takes the format as it is, so that the server converts it only where the sink
// itself needs another (a sink of the same format plays it sample for sample).
pa_sample_spec SampleSpecOf(const WaveFormat& format) {
    pa_sample_spec sampleSpec{};
    if (format.formatTag == WaveFormat::kIeeeFloat) {
        sampleSpec.format = PA_SAMPLE_FLOAT32LE;
    } else {
        sampleSpec.format = format.bitsPerSample == 8    ? PA_SAMPLE_U8
                            : format.bitsPerSample == 16 ? PA_SAMPLE_S16LE
                            : format.bitsPerSample == 24 ? PA_SAMPLE_S24LE
                                                         : PA_SAMPLE_S32LE;
    }
    sampleSpec.rate = format.samplesPerSecond;
    sampleSpec.channels = static_cast<std::uint8_t>(format.channels);
    return sampleSpec;
}

class PulseDevice final : public OutputDevice {
public:
    explicit PulseDevice(WarmStream& stream) : stream_(stream) {}

    ~PulseDevice() override {
        PulseConnection::Lock lock(PulseConnection::Instance());
        StreamPool::Instance().Give(stream_);
    }

    void Start(WaveHeader& header) override {
        PulseConnection::Lock lock(PulseConnection::Instance());
        stream_.Start(header);
    }

    void Stop() override {
        PulseConnection::Lock lock(PulseConnection::Instance());
        stream_.Stop();
    }

    std::string Failure() const override {
        PulseConnection::Lock lock(PulseConnection::Instance());
        return stream_.Failure();
    }

private:
    WarmStream& stream_;
};

DeviceList PulseSinks() {
    PulseConnection& connection = PulseConnection::Instance();
    PulseConnection::Lock lock(connection);
    return connection.Sinks(lock);
}

std::unique_ptr<OutputDevice> OpenPulse(const Device& device, const WaveFormat& format) {
    StreamPool& pool = StreamPool::Instance();
    PulseConnection::Lock lock(PulseConnection::Instance());
    return std::make_unique<PulseDevice>(pool.Take(lock, device, SampleSpecOf(format)));
}

} // namespace

const Backend& PulseBackend() {
    static const Backend backend{PulseSinks, OpenPulse};
    return backend;
}

} // namespace kelvaro::audio
