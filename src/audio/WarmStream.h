// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One playback stream on one sink, fed all the time it exists, and the rules that end its block.
//
// Feeding: the block while one plays, silence before, after and between blocks, so the stream
// never runs dry (which is what loses the last partial period of a stream on PipeWire). Start
// writes the new block's first bytes at the server's read position, over whatever the stream
// still had queued: a retune replaces the old tone there with no silence between, and no flush
// opens a hole. Stop lets go of the block at once (it is never read again) but leaves what the
// server holds of it for kReleaseGraceUsec, so that a Start that follows within that time (the
// window computes the next tone between the two) is heard gapless; after it, silence replaces
// the queue at the read position.
//
// Ending a block, with its done bit and, on a fault, the reason in Failure():
// - heard to its end: the play position (PlayPosition) has passed its last byte;
// - "the device stopped playing": the read index stood still for PlayPosition::kStallUsec while
//   the sink was not suspended, or no timing answer came in that time (a stopped server);
// - "the device is no longer available": the stream was killed, the sink it plays on was removed,
//   or the server carried the stream away from a sink that went (PipeWire, and PulseAudio's
//   stream rescue do): the tone must not go on elsewhere;
// - Lose(reason): the connection was lost, with its reason.
// A suspended sink holds the block; when it resumes, the block plays on at its level.
// A move the user makes while the sink exists is followed for the block. A stream that failed
// serves nothing again. Everything here runs under the main loop's lock.

#include "BlockReader.h"
#include "OutputDevice.h"
#include "PlayPosition.h"
#include "PulseConnection.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvaro::audio {

class WarmStream {
public:
    // Connects a stream to the device's sink. Raises BackendError with the reason.
    WarmStream(PulseConnection::Lock& lock, const Device& device, const pa_sample_spec& sampleSpec);
    ~WarmStream();
    WarmStream(const WarmStream&) = delete;
    WarmStream& operator=(const WarmStream&) = delete;

    // True while it can play `sampleSpec` on the sink `device` names: alive and still on that
    // sink (a stream the user moved elsewhere does not serve the device the window shows).
    bool Serves(const Device& device, const pa_sample_spec& sampleSpec) const;
    bool Alive() const { return alive_; }
    pa_context* Context() const { return pa_stream_get_context(stream_); }
    std::string Failure() const { return failure_; }

    // Plays the block from its first sample at the server's read position.
    void Start(WaveHeader& header);
    // Lets go of the block; the server's queue plays on for the grace, then silence.
    void Stop();
    // The stream cannot play any more: the block, if any, ends with `reason`.
    void Lose(const std::string& reason);
    // The sink with this index was removed from the server.
    void SinkRemoved(std::uint32_t index);
    // The sink with this index changed: its state or volume.
    void SinkChanged(std::uint32_t index);

    // The linger's timer, which the pool owns; freed with the stream.
    pa_time_event* linger = nullptr;

private:
    struct Block {
        explicit Block(WaveHeader& played) : header(&played), reader(played) {}
        WaveHeader* header;
        BlockReader reader;
        PlayPosition position;
    };

    static void StateChanged(pa_stream* stream, void* self);
    static void WriteRequested(pa_stream*, std::size_t bytes, void* self);
    static void Moved(pa_stream* stream, void* self);
    static void SinkAnswered(pa_context*, const pa_sink_info* info, int eol, void* self);
    static void PlayingSinkAnswered(pa_context*, const pa_sink_info* info, int eol, void* self);
    static void TimingUpdated(pa_stream*, int success, void* self);
    static void PollDue(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
    static void GraceOver(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);

    void Ask(pa_operation* operation);
    bool Asking() const;
    void Poll();
    void ArmPoll(pa_usec_t after);
    void Feed(std::size_t bytes, pa_seek_mode_t seek = PA_SEEK_RELATIVE);
    void CheckPosition();
    void Finish();
    void Release();
    void AskSink();

    std::string key_;
    pa_sample_spec spec_;
    pa_stream* stream_ = nullptr;
    bool alive_ = true;
    std::size_t queueBytes_ = 0;
    std::uint32_t sinkIndex_ = PA_INVALID_INDEX;
    // The sink it left at its last move, and when: its removal then means the server carried
    // the stream away from a sink that went, whichever of the two the server reports first.
    std::uint32_t leftSink_ = PA_INVALID_INDEX;
    pa_usec_t movedAt_ = 0;
    // On PipeWire: the sink's volume and mute at its last answer, and when a change that kept
    // them last made the stream pause and start again (SinkChanged).
    std::optional<pa_cvolume> sinkVolume_;
    bool sinkMuted_ = false;
    pa_usec_t relinkedAt_ = 0;
    pa_time_event* poll_ = nullptr;
    pa_time_event* grace_ = nullptr;
    // Questions to the server still unanswered: cancelled when the stream goes, because a
    // disconnect leaves them running and their answers must not reach a freed stream.
    std::vector<pa_operation*> questions_;
    pa_operation* timingQuestion_ = nullptr;
    std::optional<Block> block_;
    std::string failure_;
};

} // namespace kelvaro::audio
