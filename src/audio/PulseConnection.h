// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The process's one connection to the sound server, on libpulse's threaded main loop.
//
// Everything of libpulse runs on the main loop's thread or under its lock: callers take a
// PulseLock before they touch the context or a stream, and callbacks run on the loop's thread
// with the lock held. The connection is made when first needed and made again by Connect when
// it was lost (the server stopped or restarted); what was bound to the old one (streams) learns
// of the loss through the listeners.

#include "OutputDevice.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <pulse/pulseaudio.h>
#include <string>

namespace kelvaro::audio {

class PulseConnection {
public:
    static constexpr const char* kNoAnswer = "the sound server does not answer";

    // The process's connection; its main loop runs until the process ends.
    static PulseConnection& Instance();
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Holds the main loop's lock; the loop's own thread already holds it in callbacks.
    class Lock {
    public:
        explicit Lock(PulseConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };

    // A context that is ready, connecting (again) when there is none. Raises BackendError with
    // the reason when the server cannot be reached. Needs the lock.
    pa_context* Connect(Lock& lock);
    // The server's sinks: its default sink first, then the others in the server's order. Asked
    // of the server only when a sink or the default changed since the last answer (a
    // subscription tells), so that an Open costs no round trip. Needs the lock.
    DeviceList Sinks(Lock& lock);

    // Waits, with the lock, until the loop signals (a callback called Signal); not on the loop.
    void Wait(Lock& lock);

    // A limit on a wait for the server: Expired() once kAnswerUsec have passed, and the waiting
    // thread is woken then. A server that accepts a connection and never answers must not
    // hang the caller. Needs the lock for its whole life.
    class Deadline {
    public:
        explicit Deadline(PulseConnection& connection);
        ~Deadline();
        Deadline(const Deadline&) = delete;
        Deadline& operator=(const Deadline&) = delete;
        bool Expired() const { return expired_; }

    private:
        static void Due(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
        PulseConnection& connection_;
        pa_time_event* event_;
        bool expired_ = false;
    };
    void Signal();
    // Waits until `op` is done, then releases it. Raises BackendError when the connection is
    // lost meanwhile.
    void Await(Lock& lock, pa_operation* op);

    // Called on the loop's thread when the connection is lost, before the context is dropped.
    using LossListener = std::function<void(const std::string& reason)>;
    void OnLoss(LossListener listener) { onLoss_ = std::move(listener); }
    // Called on the loop's thread when the sink with this index changes (its state or volume)
    // or is removed from the server.
    enum class SinkEvent { Changed, Removed };
    using SinkListener = std::function<void(std::uint32_t index, SinkEvent event)>;
    void OnSinkEvent(SinkListener listener) { onSinkEvent_ = std::move(listener); }

    pa_threaded_mainloop* Loop() const { return loop_; }
    // The server is PipeWire's PulseAudio service, as its name said at the last sink list.
    bool OnPipeWire() const { return onPipeWire_; }

private:
    PulseConnection();
    void Drop();
    static void StateChanged(pa_context* context, void* self);
    static void ServerChanged(pa_context* context, pa_subscription_event_type_t event,
                              std::uint32_t index, void* self);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool ready_ = false; // the context reached READY: a failure from here on is a loss
    LossListener onLoss_;
    SinkListener onSinkEvent_;
    std::optional<DeviceList> sinks_; // the last answer
    std::uint64_t sinksAnswered_ = 0; // the count of changes it answered
    std::uint64_t sinkChanges_ = 0;   // of the sinks, the default sink or the connection
    bool onPipeWire_ = false;
};

// The reason that libpulse gives for the context's last error.
std::string PulseError(pa_context* context);

} // namespace kelvaro::audio
