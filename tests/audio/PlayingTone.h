// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/WaveOut.h"

#include <cstdint>
#include <vector>

namespace kelvaro::audio::testing {

// A block playing on a device from its Write until Stop or the end of its scope, stopped as the
// window stops it.
struct PlayingTone {
    PlayingTone(std::vector<std::uint8_t> samples, std::uint32_t loops, DeviceId id = {})
        : block(std::move(samples)) {
        FillHeader(header, block, loops);
        device.Open(id, WaveFormat{});
        device.Prepare(header);
        device.Write(header);
    }
    ~PlayingTone() { Stop(); }
    PlayingTone(const PlayingTone&) = delete;
    PlayingTone& operator=(const PlayingTone&) = delete;

    void Stop() {
        if (device.IsOpen()) {
            device.Reset();
            device.Unprepare(header);
            device.Close();
        }
    }

    std::vector<std::uint8_t> block;
    WaveHeader header;
    WaveOut device;
};

} // namespace kelvaro::audio::testing
