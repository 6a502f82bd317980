// The Qt Multimedia backend: one QAudioSink per open device, living on the device's own thread
// with its own event loop, pulling from a reader that walks the lent block.

#include "BlockReader.h"
#include "OutputDevice.h"
#include "signal/Errors.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>
#include <limits>
#include <mutex>

namespace kelvaro::audio {

namespace {

// The sink's buffer: 200 ms, Qt's default, as margin against a busy machine. A smaller one
// (down to 5292 bytes; at 4410 or less the PulseAudio sink of Qt 6.4 stays silent) made
// neither the start nor the stop any faster: both are set by the server's stream, not by it.
constexpr qsizetype kSinkBufferBytes = 17640;
// After the reader's last byte, how often the device looks whether it has been heard.
constexpr int kDrainPollMs = 2;
// A drain that makes no progress for this long is taken as finished.
constexpr qint64 kDrainStallMs = 500;

std::string ErrorText(QAudio::Error error, bool starting) {
    switch (error) {
    case QAudio::OpenError:
        return "the device cannot be opened";
    case QAudio::IOError:
        return "the device cannot be written to";
    case QAudio::FatalError:
        return starting ? "the sound server cannot be reached" : "the sound server stopped";
    default:
        return "the device failed";
    }
}

// Hands the sink the block's bytes, pass after pass; returns 0 only at the real end, since
// the sink stops asking once it sees 0.
class ReaderDevice final : public QIODevice {
public:
    explicit ReaderDevice(const WaveHeader& header) : reader_(header) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    const BlockReader& Reader() const { return reader_; }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return reader_.AtEnd() ? 0 : std::numeric_limits<int>::max();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        return static_cast<qint64>(
            reader_.Read(reinterpret_cast<std::uint8_t*>(data), static_cast<std::size_t>(maxSize)));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    BlockReader reader_;
};

// Everything that touches the sink; lives on the device's thread and is only called there.
class SinkWorker final : public QObject {
public:
    SinkWorker(const QAudioDevice& device, const QAudioFormat& format)
        : device_(device), format_(format) {}

    // Returns the reason when the sink cannot start, else empty.
    std::string Start(WaveHeader& header) {
        Stop();
        header_ = &header;
        reader_ = std::make_unique<ReaderDevice>(header);
        if (reader_->Reader().AtEnd()) {
            Finish();
            return {};
        }
        sink_ = std::make_unique<QAudioSink>(device_, format_);
        sink_->setBufferSize(kSinkBufferBytes);
        QObject::connect(sink_.get(), &QAudioSink::stateChanged, this,
                         [this](QAudio::State state) { OnStateChanged(state); });
        sink_->start(reader_.get());
        if (sink_->state() == QAudio::StoppedState && sink_->error() != QAudio::NoError) {
            const std::string reason = ErrorText(sink_->error(), true);
            Release();
            header_ = nullptr;
            return reason;
        }
        return {};
    }

    void Stop() {
        if (header_) {
            Finish();
        }
        Release();
    }

    std::string Failure() const {
        std::lock_guard lock(failureMutex_);
        return failure_;
    }

private:
    void OnStateChanged(QAudio::State state) {
        if (!header_) {
            return;
        }
        if (state == QAudio::StoppedState && sink_->error() != QAudio::NoError &&
            sink_->error() != QAudio::UnderrunError) {
            std::lock_guard lock(failureMutex_);
            failure_ = ErrorText(sink_->error(), false);
        }
        if (state == QAudio::StoppedState) {
            Finish();
        } else if (state == QAudio::IdleState && reader_->Reader().AtEnd()) {
            StartDrain();
        }
    }

    // Idle comes as soon as the reader has given its last byte, with up to one buffer still
    // to be heard: the end is when the sink has processed every byte it was given.
    void StartDrain() {
        if (drainTimer_) {
            return;
        }
        drainTimer_ = std::make_unique<QTimer>();
        drainTimer_->setTimerType(Qt::PreciseTimer);
        lastProcessed_ = -1;
        QObject::connect(drainTimer_.get(), &QTimer::timeout, this, [this] { PollDrain(); });
        drainTimer_->start(kDrainPollMs);
    }

    void PollDrain() {
        const qint64 processed = sink_->processedUSecs();
        const auto total = static_cast<qint64>(reader_->Reader().BytesRead() * 1'000'000 /
                                               static_cast<std::uint64_t>(format_.bytesPerFrame()) /
                                               static_cast<std::uint64_t>(format_.sampleRate()));
        if (processed != lastProcessed_) {
            lastProcessed_ = processed;
            sinceProgress_.start();
        }
        if (processed >= total || sinceProgress_.elapsed() >= kDrainStallMs) {
            // Called from the timer's own signal: stop it and the sink, delete them later.
            drainTimer_->stop();
            sink_->disconnect(this);
            sink_->stop();
            Finish();
        }
    }

    // The block is finished with: set its done bit, once.
    void Finish() {
        if (header_) {
            header_->flags.fetch_or(kHeaderDone);
            header_ = nullptr;
        }
    }

    void Release() {
        drainTimer_.reset();
        if (sink_) {
            sink_->disconnect(this);
            sink_->stop();
            sink_.reset();
        }
        reader_.reset();
    }

    QAudioDevice device_;
    QAudioFormat format_;
    WaveHeader* header_ = nullptr;
    std::unique_ptr<ReaderDevice> reader_;
    std::unique_ptr<QAudioSink> sink_;
    std::unique_ptr<QTimer> drainTimer_;
    qint64 lastProcessed_ = -1;
    QElapsedTimer sinceProgress_;
    mutable std::mutex failureMutex_;
    std::string failure_;
};

class QtDevice final : public OutputDevice {
public:
    QtDevice(std::string name, const QAudioDevice& device, const QAudioFormat& format)
        : name_(std::move(name)), worker_(std::make_unique<SinkWorker>(device, format)) {
        worker_->moveToThread(&thread_);
        thread_.start();
    }

    ~QtDevice() override {
        RunOnThread([this] {
            worker_->Stop();
            worker_->moveToThread(nullptr);
        });
        thread_.quit();
        thread_.wait();
    }

    std::string Name() const override { return name_; }

    void Start(WaveHeader& header) override {
        std::string reason;
        RunOnThread([&] { reason = worker_->Start(header); });
        if (!reason.empty()) {
            throw SoundDeviceError(name_, reason);
        }
    }

    void Stop() override {
        RunOnThread([this] { worker_->Stop(); });
    }

    std::string Failure() const override { return worker_->Failure(); }

private:
    template <typename Call>
    void RunOnThread(Call call) {
        QMetaObject::invokeMethod(worker_.get(), call, Qt::BlockingQueuedConnection);
    }

    std::string name_;
    QThread thread_;
    std::unique_ptr<SinkWorker> worker_;
};

QAudioFormat ToQtFormat(const WaveFormat& format) {
    QAudioFormat qt;
    qt.setSampleRate(static_cast<int>(format.samplesPerSecond));
    qt.setChannelCount(format.channels);
    qt.setSampleFormat(format.bitsPerSample == 8    ? QAudioFormat::UInt8
                       : format.bitsPerSample == 16 ? QAudioFormat::Int16
                                                    : QAudioFormat::Int32);
    return qt;
}

std::vector<std::string> NamesOf(const QList<QAudioDevice>& devices) {
    std::vector<std::string> names;
    for (const QAudioDevice& device : devices) {
        names.push_back(device.description().toStdString());
    }
    return names;
}

std::vector<std::string> QtDeviceNames() {
    return NamesOf(QMediaDevices::audioOutputs());
}

std::unique_ptr<OutputDevice> OpenQt(DeviceId id, const WaveFormat& format) {
    const QList<QAudioDevice> devices = QMediaDevices::audioOutputs();
    QAudioDevice device;
    if (id.value == DeviceId::kDefault) {
        device = QMediaDevices::defaultAudioOutput();
    } else if (id.value >= 0 && id.value < devices.size()) {
        device = devices[id.value];
    }
    const std::string name =
        NameForMessages(NamesOf(devices), id,
                        device.isNull() ? "default device" : device.description().toStdString());
    if (device.isNull()) {
        throw SoundDeviceError(name, id.value == DeviceId::kDefault ? "there is no sound device"
                                                                    : "there is no such device");
    }
    const std::string problem = FormatProblem(format);
    const QAudioFormat qtFormat = ToQtFormat(format);
    if (!problem.empty() || !device.isFormatSupported(qtFormat)) {
        throw SoundDeviceError(name, problem.empty() ? "the device refuses the format" : problem);
    }
    return std::make_unique<QtDevice>(name, device, qtFormat);
}

} // namespace

const Backend& QtMultimediaBackend() {
    static const Backend backend{QtDeviceNames, OpenQt};
    return backend;
}

} // namespace kelvaro::audio
