// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "signal/numeric/ToneRequest.h"
#include "signal/stream/SignalStream.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace kelvaro {

// Told of each piece of the signal as soon as it is computed, on the thread that computed it:
// the number of its first sample (from 0) and its bytes, as they go into the stream. Pieces
// arrive in any order, from several threads at once; an error raised here ends the synthesis as
// one of its own would.
using SamplesReady = std::function<void(std::size_t first, std::span<const std::uint8_t> bytes)>;

// Appends request.SampleCount samples to the stream (nothing for a wave index other than 0, 1, 2
// or a count of 0 or less), telling `ready` of them if given. The whole buffer is reserved
// first, so a buffer that cannot be had raises StreamError before any sample is written.
void SynthesizeTone(const ToneRequest& request, SignalStream& stream,
                    const SamplesReady& ready = {});

} // namespace kelvaro
