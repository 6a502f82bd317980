// SPDX-License-Identifier: GPL-3.0-or-later
#include "WarmStream.h"

#include <algorithm>
#include <cstring>

namespace kelvaro::audio {

namespace {

// What the stream keeps queued at the server. It bounds how long the old tone goes on after a
// retune and how soon a new block is heard.
constexpr pa_usec_t kQueueUsec = 40 * PA_USEC_PER_MSEC;
// How long the old block's queue plays on after a Stop, for a Start to replace it gapless. The
// window computes a 1 s tone in about 1.5 ms between the two; this is also what an OFF adds to
// the silence, so it stays below the 5 ms one hears as a delay.
constexpr pa_usec_t kReleaseGraceUsec = 4 * PA_USEC_PER_MSEC;
// How often the play position is judged while a block plays: to see that it moves, and, once
// the block's last byte was written, to see when that byte has been heard.
constexpr pa_usec_t kProgressPollUsec = 250 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kEndPollUsec = 2 * PA_USEC_PER_MSEC;
// How long after a move the removal of the sink it left means the server carried the stream
// away from a sink that went. The server reports both within one of its cycles.
constexpr pa_usec_t kMoveWindowUsec = 1 * PA_USEC_PER_SEC;

// How long the changes of a sink that follow a pause of its stream are that pause's own.
constexpr pa_usec_t kRelinkEchoUsec = 50 * PA_USEC_PER_MSEC;

constexpr const char* kDeviceGone = "the device is no longer available";
constexpr const char* kStalled = "the device stopped playing";

} // namespace

WarmStream::WarmStream(PulseConnection::Lock& lock, const Device& device,
                       const pa_sample_spec& sampleSpec)
    : key_(device.key), spec_(sampleSpec) {
    PulseConnection& connection = PulseConnection::Instance();
    pa_context* context = connection.Connect(lock);
    if (!pa_sample_spec_valid(&spec_)) {
        throw BackendError("the device refuses the format");
    }
    stream_ = pa_stream_new(context, "Tone", &spec_, nullptr);
    if (!stream_) {
        throw BackendError(PulseError(context));
    }
    pa_stream_set_state_callback(stream_, StateChanged, this);
    pa_stream_set_write_callback(stream_, WriteRequested, this);
    pa_stream_set_moved_callback(stream_, Moved, this);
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
                !PA_STREAM_IS_GOOD(state) ? PulseError(context) : PulseConnection::kNoAnswer;
            const bool noSink = pa_context_errno(context) == PA_ERR_NOENTITY;
            Release();
            throw BackendError(noSink ? kDeviceGone : reason);
        }
        connection.Wait(lock);
    }
    // A server may put a stream whose sink has just gone on another one: that is not the
    // device the caller named.
    const char* sink = pa_stream_get_device_name(stream_);
    if (!sink || key_ != sink) {
        Release();
        throw BackendError(kDeviceGone);
    }
    sinkIndex_ = pa_stream_get_device_index(stream_);
    poll_ = pa_context_rttime_new(context, PA_USEC_INVALID, PollDue, this);
    grace_ = pa_context_rttime_new(context, PA_USEC_INVALID, GraceOver, this);
    Feed(pa_stream_writable_size(stream_));
    if (connection.OnPipeWire()) {
        AskSink();
    }
}

WarmStream::~WarmStream() {
    Release();
}

bool WarmStream::Serves(const Device& device, const pa_sample_spec& sampleSpec) const {
    const char* sink = alive_ ? pa_stream_get_device_name(stream_) : nullptr;
    return sink && key_ == device.key && device.key == sink &&
           pa_sample_spec_equal(&spec_, &sampleSpec);
}

void WarmStream::Start(WaveHeader& header) {
    if (!alive_) {
        throw BackendError(failure_.empty() ? kDeviceGone : failure_);
    }
    if (block_) {
        Finish();
    }
    pa_context_rttime_restart(Context(), grace_, PA_USEC_INVALID);
    failure_.clear();
    block_.emplace(header);
    block_->position.Start(pa_rtclock_now());
    // The block's first bytes take the place of the server's read position as it stands when
    // they arrive, over the old queue: written at the queue's end, the old tone would play on
    // for the queue's length; after a flush, the sink could have read past the flush's point
    // meanwhile and dropped the block's first samples.
    Feed(std::max(queueBytes_, pa_stream_writable_size(stream_)), PA_SEEK_RELATIVE_ON_READ);
    Poll();
}

void WarmStream::Stop() {
    if (!block_) {
        return;
    }
    Finish();
    if (alive_) {
        pa_context_rttime_restart(Context(), grace_, pa_rtclock_now() + kReleaseGraceUsec);
    }
}

void WarmStream::Lose(const std::string& reason) {
    if (!alive_) {
        return;
    }
    alive_ = false;
    if (block_) {
        failure_ = reason;
        Finish();
    }
}

void WarmStream::SinkRemoved(std::uint32_t index) {
    const bool left = index == leftSink_ && pa_rtclock_now() - movedAt_ < kMoveWindowUsec;
    if (index == sinkIndex_ || left) {
        Lose(kDeviceGone);
    }
}

// PipeWire (0.3.65) says nothing of a suspended sink (it reads its streams on meanwhile) and,
// when the sink resumes, leaves one of a stream's links to it paused: a mono tone on a stereo
// sink is then heard on one channel, 3 dB quieter, until the stream is paused and started again.
// A change of the sink whose volume and mute stay as they were is all that a client sees of the
// resume, so on PipeWire such a change pauses the stream and starts it again at once (in
// PlayingSinkAnswered), which costs no sample there. A change of the volume does not (a pause
// while the sink ramps its volume is heard), nor do the changes that this pause itself causes,
// within a few ms. PulseAudio holds a stream while its sink is suspended and needs none of it.
void WarmStream::SinkChanged(std::uint32_t index) {
    if (alive_ && index == sinkIndex_ && PulseConnection::Instance().OnPipeWire()) {
        AskSink();
    }
}

void WarmStream::AskSink() {
    Ask(pa_context_get_sink_info_by_index(Context(), sinkIndex_, PlayingSinkAnswered, this));
}

void WarmStream::StateChanged(pa_stream* stream, void* userdata) {
    auto* self = static_cast<WarmStream*>(userdata);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
        self->Lose(kDeviceGone);
    }
    PulseConnection::Instance().Signal();
}

void WarmStream::WriteRequested(pa_stream*, std::size_t bytes, void* userdata) {
    static_cast<WarmStream*>(userdata)->Feed(bytes);
}

// The user moved the stream, or the server carried it away from a sink that went: which one,
// the sink it left tells, by being there or not.
void WarmStream::Moved(pa_stream* stream, void* userdata) {
    auto* self = static_cast<WarmStream*>(userdata);
    self->leftSink_ = self->sinkIndex_;
    self->movedAt_ = pa_rtclock_now();
    self->sinkIndex_ = pa_stream_get_device_index(stream);
    self->sinkVolume_.reset();
    self->Ask(
        pa_context_get_sink_info_by_index(self->Context(), self->leftSink_, SinkAnswered, self));
}

void WarmStream::SinkAnswered(pa_context*, const pa_sink_info*, int eol, void* userdata) {
    if (eol < 0) {
        static_cast<WarmStream*>(userdata)->Lose(kDeviceGone);
    }
}

// The sink it plays on, on PipeWire: a change that kept its volume calls for a pause
// (SinkChanged).
void WarmStream::PlayingSinkAnswered(pa_context*, const pa_sink_info* info, int eol,
                                     void* userdata) {
    auto* self = static_cast<WarmStream*>(userdata);
    if (eol != 0 || !info || info->index != self->sinkIndex_ || !self->alive_) {
        return;
    }
    const bool volumeKept = self->sinkVolume_ &&
                            pa_cvolume_equal(&*self->sinkVolume_, &info->volume) &&
                            self->sinkMuted_ == (info->mute != 0);
    self->sinkVolume_ = info->volume;
    self->sinkMuted_ = info->mute != 0;
    const pa_usec_t now = pa_rtclock_now();
    if (volumeKept && now - self->relinkedAt_ > kRelinkEchoUsec) {
        self->relinkedAt_ = now;
        self->Ask(pa_stream_cork(self->stream_, 1, nullptr, nullptr));
        self->Ask(pa_stream_cork(self->stream_, 0, nullptr, nullptr));
    }
}

void WarmStream::TimingUpdated(pa_stream*, int success, void* userdata) {
    if (success) {
        static_cast<WarmStream*>(userdata)->CheckPosition();
    }
}

void WarmStream::PollDue(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
    static_cast<WarmStream*>(userdata)->Poll();
}

void WarmStream::GraceOver(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                           void* userdata) {
    auto* self = static_cast<WarmStream*>(userdata);
    if (!self->block_) {
        self->Feed(std::max(self->queueBytes_, pa_stream_writable_size(self->stream_)),
                   PA_SEEK_RELATIVE_ON_READ);
    }
}

void WarmStream::Ask(pa_operation* operation) {
    std::erase_if(questions_, [this](pa_operation* question) {
        if (pa_operation_get_state(question) == PA_OPERATION_RUNNING) {
            return false;
        }
        if (question == timingQuestion_) {
            timingQuestion_ = nullptr;
        }
        pa_operation_unref(question);
        return true;
    });
    if (operation) {
        questions_.push_back(operation);
    }
}

bool WarmStream::Asking() const {
    return timingQuestion_ && pa_operation_get_state(timingQuestion_) == PA_OPERATION_RUNNING;
}

// Judges the block: a stall by the clock, and asks for the play position when no question
// about it is unanswered. One question at a time: libpulse keeps a few dozen slots per stream,
// and a question to a stopped server holds its slot until it times out after 30 s.
void WarmStream::Poll() {
    if (!block_ || !alive_) {
        return;
    }
    const pa_usec_t now = pa_rtclock_now();
    if (pa_stream_is_suspended(stream_) == 1) {
        block_->position.Hold(now);
    } else if (block_->position.Stalled(now)) {
        Lose(kStalled);
        return;
    }
    if (!Asking()) {
        Ask(nullptr);
        timingQuestion_ = pa_stream_update_timing_info(stream_, TimingUpdated, this);
        Ask(timingQuestion_);
    }
    ArmPoll(block_->reader.AtEnd() ? kEndPollUsec : kProgressPollUsec);
}

void WarmStream::ArmPoll(pa_usec_t after) {
    pa_context_rttime_restart(Context(), poll_,
                              after == PA_USEC_INVALID ? after : pa_rtclock_now() + after);
}

// Writes `bytes`: the block's next ones while it lasts, silence after it and between blocks;
// the first of them at `seek`, the others after them.
void WarmStream::Feed(std::size_t bytes, pa_seek_mode_t seek) {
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
            block_->position.Written(size);
            if (!wasAtEnd && block_->reader.AtEnd()) {
                ArmPoll(kEndPollUsec);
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

// Ends the block once the server's play position has passed its last byte.
void WarmStream::CheckPosition() {
    if (!block_ || !alive_) {
        return;
    }
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    if (!timing) {
        return;
    }
    TimingSnapshot snapshot;
    if (!timing->read_index_corrupt) {
        snapshot.readIndex = timing->read_index;
    }
    if (!timing->write_index_corrupt) {
        snapshot.writeIndex = timing->write_index;
    }
    snapshot.sinkLatencyUsec = timing->sink_usec;
    snapshot.sinkLatencyBytes =
        static_cast<std::int64_t>(pa_usec_to_bytes(timing->sink_usec, &spec_));
    block_->position.Answer(snapshot, pa_rtclock_now());
    if (block_->reader.AtEnd() && block_->position.Heard(block_->reader.BytesRead())) {
        Finish();
    }
}

// The block is finished with: its done bit is set, once, and it is never read again.
void WarmStream::Finish() {
    block_->header->flags.fetch_or(kHeaderDone);
    block_.reset();
    if (poll_) {
        ArmPoll(PA_USEC_INVALID);
    }
}

void WarmStream::Release() {
    if (block_) {
        Finish();
    }
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(PulseConnection::Instance().Loop());
    for (pa_time_event* event : {poll_, grace_, linger}) {
        if (event) {
            api->time_free(event);
        }
    }
    poll_ = grace_ = linger = nullptr;
    for (pa_operation* question : questions_) {
        pa_operation_cancel(question);
        pa_operation_unref(question);
    }
    questions_.clear();
    timingQuestion_ = nullptr;
    if (stream_) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_moved_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    alive_ = false;
}

} // namespace kelvaro::audio
