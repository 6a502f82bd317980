// SPDX-License-Identifier: GPL-3.0-or-later
#include "StreamPool.h"

namespace kelvaro::audio {

namespace {

// How long a closed device's stream stays for the next Open.
constexpr pa_usec_t kLingerUsec = 3 * PA_USEC_PER_SEC;

} // namespace

StreamPool& StreamPool::Instance() {
    static StreamPool pool;
    return pool;
}

// Neither listener erases an entry: a lost stream only stops being alive, so these loops stay
// valid and an open device keeps its reference until Give.
StreamPool::StreamPool() : connection_(PulseConnection::Instance()) {
    connection_.OnLoss([this](const std::string& reason) {
        for (Entry& entry : streams_) {
            entry.stream->Lose(reason);
        }
    });
    connection_.OnSinkEvent([this](std::uint32_t index, PulseConnection::SinkEvent event) {
        for (Entry& entry : streams_) {
            if (event == PulseConnection::SinkEvent::Removed) {
                entry.stream->SinkRemoved(index);
            } else {
                entry.stream->SinkChanged(index);
            }
        }
    });
}

// The streams are cleared here and not left to the member's destructor, which would run after the
// lock is released, while their release touches libpulse.
StreamPool::~StreamPool() {
    PulseConnection::Lock lock(connection_);
    connection_.OnLoss(nullptr);
    connection_.OnSinkEvent(nullptr);
    streams_.clear();
}

WarmStream& StreamPool::Take(PulseConnection::Lock& lock, const Device& device,
                             const pa_sample_spec& sampleSpec) {
    connection_.Connect(lock);
    // Dead streams go only if no device holds them; an open one is still referred to by its
    // device.
    std::erase_if(streams_,
                  [](const Entry& entry) { return !entry.open && !entry.stream->Alive(); });
    for (Entry& entry : streams_) {
        if (!entry.open && entry.stream->Serves(device, sampleSpec)) {
            entry.open = true;
            Linger(*entry.stream, PA_USEC_INVALID);
            return *entry.stream;
        }
    }
    // A constructor that throws leaves no entry behind, since the stream joins the pool only once
    // it is connected.
    auto stream = std::make_unique<WarmStream>(lock, device, sampleSpec);
    stream->linger =
        pa_context_rttime_new(connection_.Connect(lock), PA_USEC_INVALID, LingerOver, this);
    // Entries may move when the vector grows, but the reference handed out stays valid because
    // each stream has its own allocation.
    streams_.push_back(Entry{std::move(stream), true});
    return *streams_.back().stream;
}

void StreamPool::Give(WarmStream& stream) {
    stream.Stop();
    for (auto it = streams_.begin(); it != streams_.end(); ++it) {
        if (it->stream.get() == &stream) {
            if (stream.Alive()) {
                it->open = false;
                // A stream given back at 10 s is due to go at 13 s; a Take at 12 s disarms that.
                Linger(stream, pa_rtclock_now() + kLingerUsec);
            } else {
                streams_.erase(it);
            }
            return;
        }
    }
}

// Arms the stream's linger to end at `until`, or disarms it with PA_USEC_INVALID.
void StreamPool::Linger(WarmStream& stream, pa_usec_t until) {
    pa_context_rttime_restart(stream.Context(), stream.linger, until);
}

void StreamPool::LingerOver(pa_mainloop_api*, pa_time_event* event, const struct timeval*,
                            void* userdata) {
    auto* self = static_cast<StreamPool*>(userdata);
    // The event identifies its stream, and the open check spares one that was taken again.
    std::erase_if(self->streams_, [event](const Entry& entry) {
        return !entry.open && entry.stream->linger == event;
    });
}

} // namespace kelvaro::audio
