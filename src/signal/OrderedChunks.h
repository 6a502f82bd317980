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
// Takes the next items of the sequence.
using ChunkSink = std::function<void(std::span<const std::int16_t> items)>;

// Computes a sequence of `count` items in chunks of `chunkSize` on `threads` worker threads
// (on the calling thread when threads <= 1) and hands the chunks to `sink` on the calling
// thread, in order. At most threads + 2 chunks are held at a time, so the memory beyond the
// sink's is 2 x chunkSize x (threads + 2) bytes whatever the count.
//
// An exception from `fill` reaches the caller after the sink has received every item before
// the one that failed; one from `sink` reaches it at once. Either way no worker is left running.
void FillInOrder(std::size_t count, std::size_t chunkSize, unsigned threads, const ChunkFill& fill,
                 const ChunkSink& sink);

} // namespace kelvaro
