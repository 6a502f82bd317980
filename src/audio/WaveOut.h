// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SoundDeviceError.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kelvaro::audio {

// A wave output device: an index into DeviceNames(), or the system's default device.
struct DeviceId {
    std::int32_t value = kDefault;

    static constexpr std::int32_t kDefault = -1;
};

// The sample format of an open device: the program's own is the default (16-bit mono PCM at
// 44100 Hz). Open also takes PCM of 8, 16, 24 (3 bytes, little-endian) or 32 bits and 32-bit
// IEEE float, mono or stereo (interleaved), at 8000 to 384000 Hz, with blockAlign and
// averageBytesPerSecond that agree; the device plays exactly that format, converting nothing.
struct WaveFormat {
    std::uint16_t formatTag = kPcm;
    std::uint16_t channels = 1;
    std::uint32_t samplesPerSecond = 44100;
    std::uint32_t averageBytesPerSecond = 88200;
    std::uint16_t blockAlign = 2;
    std::uint16_t bitsPerSample = 16;
    std::uint16_t extraSize = 0;

    static constexpr std::uint16_t kPcm = 1;
    static constexpr std::uint16_t kIeeeFloat = 3;
};

// Bits of WaveHeader::flags.
inline constexpr std::uint32_t kHeaderDone = 1;     // set by the device: finished with the block
inline constexpr std::uint32_t kHeaderPrepared = 2; // set by Prepare, cleared by Unprepare
inline constexpr std::uint32_t kHeaderBeginLoop = 4;
inline constexpr std::uint32_t kHeaderEndLoop = 8;
// Both loop bits: the block is its own loop and plays `loops` times; without them, once.
inline constexpr std::uint32_t kHeaderLoopBlock = kHeaderBeginLoop | kHeaderEndLoop;

// A loop count that plays the block until the device is reset.
inline constexpr std::uint32_t kLoopForever = 0xFFFFFFFF;

// One block of samples lent to the device.
//
// Ownership: the caller owns both the header and the memory at `data`. The device only reads
// the block, never copies, changes or frees it. The block must stay valid and unchanged from
// Write until Reset (or Close) has returned; once Reset returns, the device never touches it
// again. The header must stay at its address from Prepare to Unprepare, because the device
// sets the done bit in it from its own thread.
//
// The done bit (kHeaderDone in `flags`) is set by the device when the block has been played
// its loop count of times and its last sample has been heard, when the device is reset, and
// when the device fails while playing (the sound server went away). Any thread may poll it
// with IsDone(). Storing new flags (for example kHeaderLoopBlock) clears it for the next block.
struct WaveHeader {
    const std::uint8_t* data = nullptr;
    std::uint32_t bufferLength = 0; // bytes at `data`: whole frames of the open format
    std::atomic<std::uint32_t> flags = 0;
    std::uint32_t loops = 1; // passes of the block when both loop bits are set
    std::uint32_t reserved = 0;

    bool IsDone() const { return (flags.load() & kHeaderDone) != 0; }
};

// The loop count of a tone: until reset when looped; a steady tone's one-second block
// `durationSeconds` times; a sweep, whose block is the whole sweep, once.
std::uint32_t LoopCountOf(bool looped, bool steadyTone, std::uint32_t durationSeconds);

// Fills the header for `block` as its own loop, played `loops` times (flags without done).
void FillHeader(WaveHeader& header, std::span<const std::uint8_t> block, std::uint32_t loops);

class OutputDevice;

// The wave output layer: one open device that plays one block, looped by itself.
//
// The backend is the desktop's sound server (PulseAudio, or PipeWire's PulseAudio service) over
// libpulse, or, when the environment holds KELVARO_AUDIO=null, one device "Null Output" that
// consumes the block in real time, in the 10 ms chunks a sound card takes, and appends every
// byte it consumes to the file named by KELVARO_AUDIO_RECORD when that is set (both are read at
// Open). The block plays on the layer's own thread, so nothing the calling thread does can stall
// it. Call a WaveOut's operations from one thread.
//
// On the sound server a device's stream stays warm: Close keeps it, silent, for a few seconds,
// and an Open of the same device within that time takes it up again, so that the next Write is
// heard within a few milliseconds and a retune leaves no gap. The connection to the server is
// made again at an Open when it was lost (the server restarted).
//
// Failures come back as kelvaro::SoundDeviceError (SoundDeviceError.h), whose text is
// "Cannot open the sound device "NAME": REASON". An operation that raises it leaves the
// WaveOut closed: a device that could not be opened or started needs no Reset or Close.
// A failure while the block plays (the server stopped, the device went away or stood still)
// sets the done bit and is kept in Failure(); the caller reports it as SoundDeviceStopped,
// "The sound device "NAME" stopped: REASON". A suspended sink is no failure: the block waits
// and goes on when the sink resumes. A block plays on the device it was opened on until it
// ends: where the user moves it, it follows, but where the server carries it away from a
// device that went, it ends with the failure.
class WaveOut {
public:
    WaveOut();
    // Resets and closes the device when it is still open.
    ~WaveOut();
    WaveOut(const WaveOut&) = delete;
    WaveOut& operator=(const WaveOut&) = delete;

    // The names of the output devices (on the sound server, the sinks' descriptions: the
    // server's default sink first, the others in the server's order); a name's index is its
    // device id, and means that device until the next call, whatever the server adds or
    // removes meanwhile. Raises SoundDeviceError, naming the default device, when the sound
    // server cannot be reached.
    static std::vector<std::string> DeviceNames();

    // Opens the device for output in `format`; DeviceId::kDefault is the server's default
    // device. Raises SoundDeviceError when there is no such device (a listed device that is
    // gone is named as listed), the format is refused, or the sound server cannot be reached.
    void Open(DeviceId id, const WaveFormat& format);
    // Marks the header as handed to this device.
    void Prepare(WaveHeader& header);
    // Starts playing the prepared block at once, from its first sample, dropping whatever the
    // device still held. Raises SoundDeviceError (and closes) when the device cannot start. An
    // empty block or a loop count of 0 plays nothing and is done at once.
    void Write(WaveHeader& header);
    // Stops playback and sets the done bit of the block being played; the block is never read
    // again. What the server holds of it plays on for at most 4 ms, then silence: a Write in
    // that time (a retune) replaces it at the read position with no silence between.
    void Reset();
    // Takes the header back; the block must be done.
    void Unprepare(WaveHeader& header);
    // Releases the device; resets it first when a block still plays.
    void Close();

    bool IsOpen() const;
    // The name of the open device.
    std::string DeviceName() const;
    // Why the device stopped by itself while playing; empty when it did not fail.
    std::string Failure() const;

private:
    std::unique_ptr<OutputDevice> device_;
    std::string name_;
};

} // namespace kelvaro::audio
