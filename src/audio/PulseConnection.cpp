// SPDX-License-Identifier: GPL-3.0-or-later
#include "PulseConnection.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kelvaro::audio {

namespace {

// Keeps one shared connection to the sound server on libpulse's threaded main loop and lists the
// server's sinks. Callers hold the loop's lock, and the callbacks run on the loop's thread under
// that same lock, which guards the shared fields. A blocking call starts its request, then sleeps
// until a callback signals or the deadline passes, and tests the state again after each wake-up.
// The sink list is cached until a server event or a new connection moves the change count.
constexpr const char* kUnreachable = "the sound server cannot be reached";
constexpr const char* kStopped = "the sound server stopped";
// How long the server may take to answer a connection, a question or a new stream.
constexpr pa_usec_t kAnswerUsec = 5 * PA_USEC_PER_SEC;

// Collects the sink list and the default sink's name while the server answers.
struct SinkQuery {
    PulseConnection* connection;
    DeviceList list;
    std::string defaultSink;
    std::string serverName;
};

void OnServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
    auto* query = static_cast<SinkQuery*>(userdata);
    if (info && info->default_sink_name) {
        query->defaultSink = info->default_sink_name;
    }
    if (info && info->server_name) {
        query->serverName = info->server_name;
    }
    query->connection->Signal();
}

void OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
    auto* query = static_cast<SinkQuery*>(userdata);
    // Called once per sink with eol 0, then a last time with a nonzero eol and no sink, which also
    // happens on an error.
    if (eol == 0 && info) {
        query->list.devices.push_back(
            Device{info->description ? info->description : info->name, info->name});
    }
    if (eol != 0) {
        query->connection->Signal();
    }
}

} // namespace

std::string PulseError(pa_context* context) {
    return pa_strerror(pa_context_errno(context));
}

PulseConnection& PulseConnection::Instance() {
    // Made on first use, which also starts the loop's thread.
    static PulseConnection connection;
    return connection;
}

PulseConnection::PulseConnection() : loop_(pa_threaded_mainloop_new()) {
    pa_threaded_mainloop_set_name(loop_, "kelvaro-sound");
    pa_threaded_mainloop_start(loop_);
}

PulseConnection::~PulseConnection() {
    {
        Lock lock(*this);
        onLoss_ = nullptr;
        Drop();
    }
    // Must come after the lock is released: stopping waits for the loop's thread, which needs the
    // lock to finish.
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

PulseConnection::Lock::Lock(PulseConnection& connection) : loop_(connection.loop_) {
    pa_threaded_mainloop_lock(loop_);
}

PulseConnection::Lock::~Lock() {
    pa_threaded_mainloop_unlock(loop_);
}

void PulseConnection::Drop() {
    if (context_) {
        // The callbacks go first, because disconnecting changes the state and would otherwise
        // report a loss that we caused ourselves.
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
}

void PulseConnection::ServerChanged(pa_context*, pa_subscription_event_type_t event,
                                    std::uint32_t index, void* userdata) {
    auto* self = static_cast<PulseConnection*>(userdata);
    const auto facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto type = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    // A sink's volume or state changes often and leaves the list as it is.
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER || type != PA_SUBSCRIPTION_EVENT_CHANGE) {
        // Only counted here; Sinks asks again on its next call. Waiting for an answer in a
        // callback would block the thread that delivers it.
        ++self->sinkChanges_;
    }
    if (facility == PA_SUBSCRIPTION_EVENT_SINK && self->onSinkEvent_ &&
        type != PA_SUBSCRIPTION_EVENT_NEW) {
        self->onSinkEvent_(index, type == PA_SUBSCRIPTION_EVENT_REMOVE ? SinkEvent::Removed
                                                                       : SinkEvent::Changed);
    }
}

void PulseConnection::StateChanged(pa_context* context, void* userdata) {
    auto* self = static_cast<PulseConnection*>(userdata);
    const pa_context_state_t state = pa_context_get_state(context);
    // Only a connection that was ready can be lost; a failed attempt is reported by Connect's
    // exception. Clearing the flag before the call keeps the loss from being told twice.
    if (!PA_CONTEXT_IS_GOOD(state) && self->ready_ && self->onLoss_) {
        self->ready_ = false;
        self->onLoss_(kStopped);
    }
    self->Signal();
}

pa_context* PulseConnection::Connect(Lock& lock) {
    if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY) {
        return context_;
    }
    Drop();
    ready_ = false;
    // The new connection may show other sinks, so the cached list no longer counts.
    ++sinkChanges_;
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Kelvaro");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "kelvaro");
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "production");
    context_ =
        pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "Kelvaro", properties);
    pa_proplist_free(properties);
    pa_context_set_state_callback(context_, StateChanged, this);
    // Never start a server of our own: the desktop's is the one to play on.
    const char* reason = kUnreachable;
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        const Deadline deadline(*this);
        for (;;) {
            // Read before each wait and under the lock, so no change can slip in between the test
            // and the sleep.
            const pa_context_state_t state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY) {
                ready_ = true;
                pa_context_set_subscribe_callback(context_, ServerChanged, this);
                const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK |
                                                                      PA_SUBSCRIPTION_MASK_SERVER);
                // Not waited for: giving up our reference leaves the request running.
                if (pa_operation* op = pa_context_subscribe(context_, mask, nullptr, nullptr)) {
                    pa_operation_unref(op);
                }
                return context_;
            }
            if (!PA_CONTEXT_IS_GOOD(state)) {
                break;
            }
            if (deadline.Expired()) {
                reason = PulseConnection::kNoAnswer;
                break;
            }
            Wait(lock);
        }
    }
    Drop();
    throw BackendError(reason);
}

DeviceList PulseConnection::Sinks(Lock& lock) {
    pa_context* context = Connect(lock);
    // A list stamped 3 is reused while the count is 3; one event makes it 4 and the server is
    // asked again.
    if (sinks_ && sinksAnswered_ == sinkChanges_) {
        return *sinks_;
    }
    SinkQuery query{this, {}, {}, {}};
    // Taken before the questions: a change while they are answered makes the answer stale.
    const std::uint64_t changes = sinkChanges_;
    Await(lock, pa_context_get_server_info(context, OnServerInfo, &query));
    Await(lock, pa_context_get_sink_info_list(context, OnSinkInfo, &query));
    std::vector<Device>& devices = query.list.devices;
    const auto preferred = std::find_if(devices.begin(), devices.end(), [&](const Device& device) {
        return device.key == query.defaultSink;
    });
    if (preferred != devices.end()) {
        // Moves the default sink to the front and keeps the order of the rest: A, B, C with C as
        // default becomes C, A, B.
        std::rotate(devices.begin(), preferred, preferred + 1);
        query.list.defaultIndex = 0;
    }
    sinks_ = query.list;
    sinksAnswered_ = changes;
    onPipeWire_ = query.serverName.find("PipeWire") != std::string::npos;
    return std::move(query.list);
}

// Releases the lock while asleep and takes it again before returning, so shared fields may have
// changed by then. The parameter makes the caller show that it holds the lock.
void PulseConnection::Wait(Lock&) {
    pa_threaded_mainloop_wait(loop_);
}

PulseConnection::Deadline::Deadline(PulseConnection& connection)
    : connection_(connection),
      event_(pa_threaded_mainloop_get_api(connection.loop_)
                 ->time_new(pa_threaded_mainloop_get_api(connection.loop_), nullptr, Due, this)) {
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(connection.loop_);
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, kAnswerUsec);
    // The event was made without a time and so lay idle; this arms it.
    api->time_restart(event_, &when);
}

PulseConnection::Deadline::~Deadline() {
    pa_threaded_mainloop_get_api(connection_.loop_)->time_free(event_);
}

void PulseConnection::Deadline::Due(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                                    void* self) {
    auto* deadline = static_cast<Deadline*>(self);
    // Only sets the flag and wakes the waiter, which raises the error on its own thread; an
    // exception must not pass through libpulse's C code.
    deadline->expired_ = true;
    deadline->connection_.Signal();
}

void PulseConnection::Signal() {
    pa_threaded_mainloop_signal(loop_, 0);
}

void PulseConnection::Await(Lock& lock, pa_operation* op) {
    if (!op) {
        throw BackendError(context_ ? PulseError(context_) : kStopped);
    }
    const Deadline deadline(*this);
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
        if (deadline.Expired()) {
            // Cancelled so that a late answer cannot call back into the caller's query, which is
            // gone once the exception leaves Sinks.
            pa_operation_cancel(op);
            pa_operation_unref(op);
            throw BackendError(PulseConnection::kNoAnswer);
        }
        Wait(lock);
    }
    // Read before the reference is given up, since the operation may be freed with it. A lost
    // connection cancels the operation, which gives false here.
    const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
    pa_operation_unref(op);
    if (!done) {
        throw BackendError(kStopped);
    }
}

} // namespace kelvaro::audio
