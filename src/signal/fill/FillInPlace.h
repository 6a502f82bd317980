// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace kelvaro {

// Writes items first ... first + out.size() - 1 of the sequence to out, in order, counting them
// in `written` as it goes.
using ChunkFill =
    std::function<void(std::size_t first, std::span<std::int16_t> out, std::size_t& written)>;

// Computes the first out.size() / 2 items of a sequence straight into `out`, each item as the
// two bytes of its native layout (out need not be aligned for them). The work goes in chunks of
// `chunkSize`, taken in order by the calling thread and threads - 1 more; every chunk is
// written in place by the thread that computes it, so no thread copies another's items and the
// memory used is out's alone. Only where out is not aligned for 16 bits does `fill` write into
// a small buffer of its thread instead, in pieces of a few thousand items, each copied into
// place once `fill` returns.
//
// `done` ends as the count of items in place from the start: all of them, or, when `fill`
// raises an error, exactly those before the first failing item. That error then reaches the
// caller; no chunk starts after a failure, and every thread has stopped before this returns.
void FillInPlace(std::span<std::uint8_t> out, std::size_t chunkSize, unsigned threads,
                 const ChunkFill& fill, std::size_t& done);

} // namespace kelvaro
