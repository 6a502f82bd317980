// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The process's streams on the sound server, each open for one device or lingering after its
// Close.
//
// Take hands out a lingering stream that still serves the device (alive, on the sink the
// device names, in the same format), or connects a new one; so an Open right after a Close
// (a retune, the next ON) is heard within a few milliseconds. A closed stream stays kLinger,
// silent, then is disconnected, so that an idle program does not keep the device awake. A
// stream that failed or that the user moved to another sink is never taken again. The pool
// passes the connection's loss and every sink removal on to its streams. Everything here runs
// under the main loop's lock.

#include "WarmStream.h"

#include <memory>
#include <vector>

namespace kelvaro::audio {

class StreamPool {
public:
    static StreamPool& Instance();
    // At exit; the connection outlives the pool, so its events must no longer reach it.
    ~StreamPool();
    StreamPool(const StreamPool&) = delete;
    StreamPool& operator=(const StreamPool&) = delete;

    WarmStream& Take(PulseConnection::Lock& lock, const Device& device,
                     const pa_sample_spec& sampleSpec);
    // The stream's device was closed: it lingers, or goes at once when it cannot play.
    void Give(WarmStream& stream);

private:
    struct Entry {
        std::unique_ptr<WarmStream> stream;
        bool open;
    };

    StreamPool();
    static void Linger(WarmStream& stream, pa_usec_t until);
    static void LingerOver(pa_mainloop_api*, pa_time_event* event, const struct timeval*,
                           void* self);

    PulseConnection& connection_;
    std::vector<Entry> streams_;
};

} // namespace kelvaro::audio
