// The sound server backend: one warm playback stream per device, fed on libpulse's main loop
// from a reader that walks the lent block.
//
// A stream is fed all the time it exists: the block while one plays, silence before and after
// it. So it never runs dry, which is what loses the last partial period of a stream on
// PipeWire, and a new block needs no new stream: Start drops what is queued and writes the
// block's first bytes at the server's read position. A block is done when the server's play
// position (its read index less the sink's own latency) has passed its last byte. A device
// that is closed keeps its stream, silent, for kLinger; an Open of the same device takes it up.

#include "BlockReader.h"
#include "OutputDevice.h"
#include "PulseConnection.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace kelvaro::audio {

namespace {

// What the stream keeps queued at the server. It bounds how long the old tone goes on after a
// retune and how soon a new block is heard.
constexpr pa_usec_t kQueueUsec = 40 * PA_USEC_PER_MSEC;
// How long a closed device's stream stays for the next Open.
constexpr pa_usec_t kLingerUsec = 3 * PA_USEC_PER_SEC;
// How often the play position is asked for while a block plays: to see that it moves, and,
// once the block's last byte was written, to see when that byte has been heard.
constexpr pa_usec_t kProgressPollUsec = 250 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kEndPollUsec = 2 * PA_USEC_PER_MSEC;
// A play position that stands still this long while a block plays is a failure: the device
// went away under the stream without the server ending it (PipeWire keeps such a stream,
// unlinked and silent, until another device comes).
constexpr pa_usec_t kStallUsec = 1 * PA_USEC_PER_SEC;

constexpr const char* kDeviceGone = "the device is no longer available";
constexpr const char* kStalled = "the device stopped playing";

pa_sample_spec SampleSpecOf(const WaveFormat& format) {
    pa_sample_spec sampleSpec{};
    sampleSpec.format = format.bitsPerSample == 8    ? PA_SAMPLE_U8
                        : format.bitsPerSample == 16 ? PA_SAMPLE_S16LE
                                                     : PA_SAMPLE_S32LE;
    sampleSpec.rate = format.samplesPerSecond;
    sampleSpec.channels = static_cast<std::uint8_t>(format.channels);
    return sampleSpec;
}

// One playback stream on one sink. All of it runs under the main loop's lock.
class WarmStream {
public:
    WarmStream(PulseConnection::Lock& lock, const Device& device, const pa_sample_spec& sampleSpec)
        : key_(device.key), spec_(sampleSpec) {
        PulseConnection& connection = PulseConnection::Instance();
        pa_context* context = connection.Connect(lock);
        if (!pa_channels_valid(sampleSpec.channels)) {
            throw BackendError("the device refuses the format");
        }
        stream_ = pa_stream_new(context, "Tone", &spec_, nullptr);
        if (!stream_) {
            throw BackendError(PulseError(context));
        }
        pa_stream_set_state_callback(stream_, StateChanged, this);
        pa_stream_set_write_callback(stream_, WriteRequested, this);
        queueBytes_ = pa_usec_to_bytes(kQueueUsec, &spec_);
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(queueBytes_);
        attr.prebuf = 0; // play at once, and never stop for want of data
        attr.minreq = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(-1);
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_playback(stream_, key_.c_str(), &attr, flags, nullptr, nullptr) < 0) {
            const std::string reason = PulseError(context);
            Release();
            throw BackendError(reason);
        }
        const PulseConnection::Deadline deadline(connection);
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(stream_);
            if (state == PA_STREAM_READY) {
                break;
            }
            if (!PA_STREAM_IS_GOOD(state) || deadline.Expired()) {
                const std::string reason =
                    PA_STREAM_IS_GOOD(state) ? PulseConnection::kNoAnswer : PulseError(context);
                Release();
                throw BackendError(reason);
            }
            connection.Wait(lock);
        }
        positionPoll_ = pa_context_rttime_new(context, PA_USEC_INVALID, PositionPollDue, this);
        Feed(pa_stream_writable_size(stream_));
    }

    ~WarmStream() { Release(); }
    WarmStream(const WarmStream&) = delete;
    WarmStream& operator=(const WarmStream&) = delete;

    bool Serves(const Device& device, const pa_sample_spec& sampleSpec) const {
        return alive_ && key_ == device.key && pa_sample_spec_equal(&spec_, &sampleSpec);
    }
    bool Alive() const { return alive_; }
    pa_context* Context() const { return pa_stream_get_context(stream_); }
    std::string Failure() const { return failure_; }

    void Start(WaveHeader& header) {
        if (!alive_) {
            throw BackendError(failure_.empty() ? kDeviceGone : failure_);
        }
        Stop();
        failure_.clear();
        block_.emplace(header);
        // The queue goes, and the block's first bytes take the place of the server's read
        // position as it stands when they arrive: written where the flush left the queue's end,
        // the sink could have read past that point meanwhile and dropped the block's first
        // samples.
        Unref(pa_stream_flush(stream_, nullptr, nullptr));
        Feed(std::max(queueBytes_, pa_stream_writable_size(stream_)), PA_SEEK_RELATIVE_ON_READ);
        AskPosition();
        block_->lastProgress = pa_rtclock_now();
        if (!block_->reader.AtEnd()) {
            PollPosition(kProgressPollUsec);
        }
    }

    void Stop() {
        if (!block_) {
            return;
        }
        Finish();
        if (alive_) {
            Unref(pa_stream_flush(stream_, nullptr, nullptr));
        }
    }

    // The stream cannot play any more: the block, if any, ends with `reason`.
    void Lose(const std::string& reason) {
        if (!alive_) {
            return;
        }
        alive_ = false;
        if (block_) {
            failure_ = reason;
            Finish();
        }
    }

    // The linger's timer, which the pool owns; freed with the stream.
    pa_time_event* linger = nullptr;

private:
    struct Block {
        explicit Block(WaveHeader& played) : header(&played), reader(played) {}
        WaveHeader* header;
        BlockReader reader;
        std::uint64_t written = 0;              // bytes since Start, block and silence
        std::optional<std::int64_t> startIndex; // the block's first byte in the stream
        std::int64_t lastRead = -1;
        pa_usec_t lastProgress = 0;
    };

    static void Unref(pa_operation* op) {
        if (op) {
            pa_operation_unref(op);
        }
    }

    static void StateChanged(pa_stream* stream, void* userdata) {
        auto* self = static_cast<WarmStream*>(userdata);
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
            self->Lose(kDeviceGone);
        }
        PulseConnection::Instance().Signal();
    }

    static void WriteRequested(pa_stream*, std::size_t bytes, void* userdata) {
        static_cast<WarmStream*>(userdata)->Feed(bytes);
    }

    static void TimingUpdated(pa_stream*, int success, void* userdata) {
        if (success) {
            static_cast<WarmStream*>(userdata)->CheckPosition();
        }
    }

    static void PositionPollDue(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                                void* userdata) {
        auto* self = static_cast<WarmStream*>(userdata);
        if (self->block_ && self->alive_) {
            self->AskPosition();
            self->PollPosition(self->block_->reader.AtEnd() ? kEndPollUsec : kProgressPollUsec);
        }
    }

    // Asks the server for the play position. The query is kept until its answer came, so that a
    // stream released before then cancels it: the answer must not reach a freed stream (a
    // disconnect leaves the stream's queries running until the server confirms it).
    void AskPosition() {
        std::erase_if(positionQueries_, [](pa_operation* query) {
            if (pa_operation_get_state(query) == PA_OPERATION_RUNNING) {
                return false;
            }
            pa_operation_unref(query);
            return true;
        });
        if (pa_operation* query = pa_stream_update_timing_info(stream_, TimingUpdated, this)) {
            positionQueries_.push_back(query);
        }
    }

    void PollPosition(pa_usec_t after) {
        pa_context_rttime_restart(Context(), positionPoll_,
                                  after == PA_USEC_INVALID ? after : pa_rtclock_now() + after);
    }

    // Writes `bytes`: the block's next ones while it lasts, silence after it and between blocks;
    // the first of them at `seek`, the others after them.
    void Feed(std::size_t bytes, pa_seek_mode_t seek = PA_SEEK_RELATIVE) {
        while (alive_ && bytes > 0) {
            void* data = nullptr;
            std::size_t size = bytes;
            if (pa_stream_begin_write(stream_, &data, &size) < 0 || size == 0) {
                return;
            }
            auto* out = static_cast<std::uint8_t*>(data);
            std::size_t taken = 0;
            if (block_) {
                const bool wasAtEnd = block_->reader.AtEnd();
                taken = block_->reader.Read(out, size);
                block_->written += size;
                if (!wasAtEnd && block_->reader.AtEnd()) {
                    PollPosition(kEndPollUsec);
                }
            }
            std::memset(out + taken, spec_.format == PA_SAMPLE_U8 ? 0x80 : 0, size - taken);
            if (pa_stream_write(stream_, data, size, nullptr, 0, seek) < 0) {
                return;
            }
            seek = PA_SEEK_RELATIVE;
            bytes -= size;
        }
    }

    // Ends the block once the server's play position has passed its last byte, and with a
    // failure when the position stands still.
    void CheckPosition() {
        if (!block_ || !alive_) {
            return;
        }
        const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
        if (!timing) {
            return;
        }
        Block& block = *block_;
        if (!block.startIndex && !timing->write_index_corrupt) {
            block.startIndex = timing->write_index - static_cast<std::int64_t>(block.written);
        }
        if (timing->read_index_corrupt) {
            return;
        }
        const pa_usec_t now = pa_rtclock_now();
        if (timing->read_index != block.lastRead) {
            block.lastRead = timing->read_index;
            block.lastProgress = now;
        } else if (now - block.lastProgress >= kStallUsec) {
            failure_ = kStalled;
            Finish();
            return;
        }
        if (!block.startIndex || !block.reader.AtEnd()) {
            return;
        }
        const auto end = *block.startIndex + static_cast<std::int64_t>(block.reader.BytesRead());
        const auto playing = timing->read_index -
                             static_cast<std::int64_t>(pa_usec_to_bytes(timing->sink_usec, &spec_));
        if (playing >= end) {
            Finish();
        }
    }

    // The block is finished with: its done bit is set, once, and it is never read again.
    void Finish() {
        block_->header->flags.fetch_or(kHeaderDone);
        block_.reset();
        if (positionPoll_) {
            PollPosition(PA_USEC_INVALID);
        }
    }

    void Release() {
        if (block_) {
            Finish();
        }
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(PulseConnection::Instance().Loop());
        for (pa_time_event* event : {positionPoll_, linger}) {
            if (event) {
                api->time_free(event);
            }
        }
        positionPoll_ = linger = nullptr;
        for (pa_operation* query : positionQueries_) {
            pa_operation_cancel(query);
            pa_operation_unref(query);
        }
        positionQueries_.clear();
        if (stream_) {
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
        alive_ = false;
    }

    std::string key_;
    pa_sample_spec spec_;
    pa_stream* stream_ = nullptr;
    bool alive_ = true;
    std::size_t queueBytes_ = 0;
    pa_time_event* positionPoll_ = nullptr;
    std::vector<pa_operation*> positionQueries_;
    std::optional<Block> block_;
    std::string failure_;
};

// The process's streams, each either open for a device or lingering after its Close.
class StreamPool {
public:
    static StreamPool& Instance() {
        static StreamPool pool;
        return pool;
    }

    // At exit; the connection outlives the pool, so its loss must no longer reach it.
    ~StreamPool() {
        PulseConnection::Lock lock(connection_);
        connection_.OnLoss(nullptr);
        streams_.clear();
    }

    WarmStream& Take(PulseConnection::Lock& lock, const Device& device,
                     const pa_sample_spec& sampleSpec) {
        connection_.Connect(lock);
        std::erase_if(streams_,
                      [](const Entry& entry) { return !entry.open && !entry.stream->Alive(); });
        for (Entry& entry : streams_) {
            if (!entry.open && entry.stream->Serves(device, sampleSpec)) {
                entry.open = true;
                Linger(*entry.stream, PA_USEC_INVALID);
                return *entry.stream;
            }
        }
        auto stream = std::make_unique<WarmStream>(lock, device, sampleSpec);
        stream->linger =
            pa_context_rttime_new(connection_.Connect(lock), PA_USEC_INVALID, LingerOver, this);
        streams_.push_back(Entry{std::move(stream), true});
        return *streams_.back().stream;
    }

    void Give(WarmStream& stream) {
        stream.Stop();
        for (auto it = streams_.begin(); it != streams_.end(); ++it) {
            if (it->stream.get() == &stream) {
                if (stream.Alive()) {
                    it->open = false;
                    Linger(stream, pa_rtclock_now() + kLingerUsec);
                } else {
                    streams_.erase(it);
                }
                return;
            }
        }
    }

private:
    struct Entry {
        std::unique_ptr<WarmStream> stream;
        bool open;
    };

    StreamPool() : connection_(PulseConnection::Instance()) {
        connection_.OnLoss([this](const std::string& reason) {
            for (Entry& entry : streams_) {
                entry.stream->Lose(reason);
            }
        });
    }

    // Arms the stream's linger to end at `until`, or disarms it with PA_USEC_INVALID.
    static void Linger(WarmStream& stream, pa_usec_t until) {
        pa_context_rttime_restart(stream.Context(), stream.linger, until);
    }

    static void LingerOver(pa_mainloop_api*, pa_time_event* event, const struct timeval*,
                           void* userdata) {
        auto* self = static_cast<StreamPool*>(userdata);
        std::erase_if(self->streams_, [event](const Entry& entry) {
            return !entry.open && entry.stream->linger == event;
        });
    }

    PulseConnection& connection_;
    std::vector<Entry> streams_;
};

class PulseDevice final : public OutputDevice {
public:
    PulseDevice(WarmStream& stream) : stream_(stream) {}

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
