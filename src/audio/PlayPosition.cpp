// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlayPosition.h"

#include <algorithm>

namespace kelvaro::audio {

void PlayPosition::Start(pa_usec_t now) {
    written_ = 0;
    startIndex_.reset();
    lastRead_.reset();
    playing_ = 0;
    readDue_ = 0;
    lastProgress_ = now;
}

void PlayPosition::Answer(const TimingSnapshot& timing, pa_usec_t now) {
    if (!startIndex_ && timing.writeIndex) {
        startIndex_ = *timing.writeIndex - static_cast<std::int64_t>(written_);
    }
    if (!timing.readIndex) {
        return;
    }
    // The earliest time an answer since the last progress said the sink would read again: a
    // later answer with the same read index must not move it on.
    const pa_usec_t due = now + timing.sinkLatencyUsec;
    if (timing.readIndex != lastRead_) {
        lastRead_ = timing.readIndex;
        lastProgress_ = now;
        readDue_ = due;
    } else {
        readDue_ = std::min(readDue_, due);
    }
    playing_ = *timing.readIndex - timing.sinkLatencyBytes;
}

bool PlayPosition::Heard(std::uint64_t blockBytes) const {
    return startIndex_ && lastRead_ &&
           playing_ >= *startIndex_ + static_cast<std::int64_t>(blockBytes);
}

} // namespace kelvaro::audio
