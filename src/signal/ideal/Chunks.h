// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>

namespace kelvaro::ideal {

// Runs work(chunk) for chunk = 0 ... chunks - 1 on up to `threads` threads, the calling thread
// among them. Chunks are taken in increasing order, so a signal written as they finish reaches
// its file nearly in order. The first error that `work` raises stops the taking of chunks and
// reaches the caller once every thread has stopped.
void ForEachChunk(std::size_t chunks, unsigned threads,
                  const std::function<void(std::size_t chunk)>& work);

} // namespace kelvaro::ideal
