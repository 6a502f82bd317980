// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the server plays a block, judged from its timing answers, and whether it still plays.
//
// The stream reports a timing snapshot per answered query: its read index (the byte the server
// took last), its write index and the sink's own latency. The block's first byte is placed from
// the first answer after the block started (the write index less the bytes written since).
// The block has been heard once the play position, read index less sink latency, has passed its
// last byte.
//
// A stall is judged by the clock alone, so that a server that stops answering is found as well
// as one that answers with a read index that stands still: no change of the read index for
// kStallUsec past the time the sink would take our next byte, while the sink plays. That time
// is the earliest, since the read index last moved, of an answer's own time plus the sink
// latency it reports (what the sink holds before our next byte): a PulseAudio null sink with
// rewinds renders up to 2 s ahead, so a new stream's first bytes are read only up to 2 s after
// they arrive. Any change counts as progress, a step back too (a rewinding sink moves the read
// index back when a write replaces what it had rendered ahead). A suspended sink holds the
// clock: its stream waits, and the tone goes on when the sink resumes.
// No locking: the owner serialises the calls.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <pulse/sample.h>
#include <pulse/timeval.h>

namespace kelvaro::audio {

// One timing answer, in bytes of the stream.
struct TimingSnapshot {
    std::optional<std::int64_t> readIndex;  // none while libpulse marks it corrupt
    std::optional<std::int64_t> writeIndex; // likewise
    pa_usec_t sinkLatencyUsec = 0;
    std::int64_t sinkLatencyBytes = 0;
};

class PlayPosition {
public:
    // A read index that stands still this long while the sink plays is a lost device: PipeWire
    // keeps a stream whose node was destroyed, unlinked and silent. A playing sink takes data
    // from our 40 ms queue every few milliseconds, so this is 25 queues' worth of nothing.
    static constexpr pa_usec_t kStallUsec = 1 * PA_USEC_PER_SEC;

    // A block starts now; no byte of it is written yet.
    void Start(pa_usec_t now);
    // `bytes` more of the stream were written after the block's start, block or silence.
    void Written(std::uint64_t bytes) { written_ += bytes; }
    // A timing answer came at `now`.
    void Answer(const TimingSnapshot& timing, pa_usec_t now);
    // The sink is suspended at `now`: a stream that waits is no stall.
    void Hold(pa_usec_t now) { lastProgress_ = now; }
    // True when the read index has stood still for kStallUsec past the time it was due to move.
    bool Stalled(pa_usec_t now) const {
        return now >= std::max(lastProgress_, readDue_) + kStallUsec;
    }
    // True once the block's first `blockBytes` have been played.
    bool Heard(std::uint64_t blockBytes) const;

private:
    std::uint64_t written_ = 0;
    std::optional<std::int64_t> startIndex_;
    std::optional<std::int64_t> lastRead_;
    std::int64_t playing_ = 0;
    pa_usec_t readDue_ = 0; // when the sink takes our next byte, by the answers since progress
    pa_usec_t lastProgress_ = 0;
};

} // namespace kelvaro::audio
