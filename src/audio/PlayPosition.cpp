#include "PlayPosition.h"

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
    if (timing.readIndex != lastRead_) {
        lastRead_ = timing.readIndex;
        lastProgress_ = now;
    }
    playing_ = *timing.readIndex - timing.sinkLatencyBytes;
    readDue_ = now + timing.sinkLatencyUsec;
}

bool PlayPosition::Heard(std::uint64_t blockBytes) const {
    return startIndex_ && lastRead_ &&
           playing_ >= *startIndex_ + static_cast<std::int64_t>(blockBytes);
}

} // namespace kelvaro::audio
