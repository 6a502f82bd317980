// SPDX-License-Identifier: GPL-3.0-or-later
#include "FillInPlace.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace kelvaro {

namespace {

constexpr std::size_t kItemBytes = sizeof(std::int16_t);
// Items computed at a time on a thread's stack when out is not aligned for them, then copied.
constexpr std::size_t kStagingItems = 4096;

// Fills items first ... first + size - 1 at `at`, counting them in `written`.
void FillChunk(const ChunkFill& fill, std::size_t first, std::size_t size, std::uint8_t* at,
               std::size_t& written) {
    if (reinterpret_cast<std::uintptr_t>(at) % alignof(std::int16_t) == 0) {
        fill(first, std::span(reinterpret_cast<std::int16_t*>(at), size), written);
        return;
    }
    std::int16_t staging[kStagingItems];
    while (written < size) {
        const std::size_t piece = std::min(kStagingItems, size - written);
        std::size_t staged = 0;
        try {
            fill(first + written, std::span(staging, piece), staged);
            staged = piece;
        } catch (...) {
            std::memcpy(at + kItemBytes * written, staging, kItemBytes * staged);
            written += staged;
            throw;
        }
        std::memcpy(at + kItemBytes * written, staging, kItemBytes * staged);
        written += staged;
    }
}

class ChunkRun {
public:
    ChunkRun(std::span<std::uint8_t> out, std::size_t chunkSize, const ChunkFill& fill)
        : out_(out), count_(out.size() / kItemBytes), chunkSize_(chunkSize),
          chunkCount_((count_ + chunkSize - 1) / chunkSize), fill_(fill) {}

    std::size_t ChunkCount() const { return chunkCount_; }

    // Computes chunks in increasing order until none is left or one has failed. Chunks are
    // taken in order, so when the first failure is known every chunk before it has been taken,
    // and once all threads are back those chunks are complete.
    void Work() {
        while (const std::optional<std::size_t> chunk = Take()) {
            const std::size_t first = *chunk * chunkSize_;
            const std::size_t size = std::min(chunkSize_, count_ - first);
            std::size_t written = 0;
            try {
                FillChunk(fill_, first, size, out_.data() + kItemBytes * first, written);
            } catch (...) {
                Fail(*chunk, written, std::current_exception());
            }
        }
    }

    // Once every thread is back from Work: the items in place from the start; raises the error
    // of the first failing chunk.
    void Finish(std::size_t& done) const {
        if (!error_) {
            done = count_;
            return;
        }
        done = failedChunk_ * chunkSize_ + failedWritten_;
        std::rethrow_exception(error_);
    }

private:
    std::optional<std::size_t> Take() {
        std::lock_guard lock(mutex_);
        if (next_ == chunkCount_ || error_) {
            return std::nullopt;
        }
        return next_++;
    }

    void Fail(std::size_t chunk, std::size_t written, std::exception_ptr error) {
        std::lock_guard lock(mutex_);
        if (!error_ || chunk < failedChunk_) {
            failedChunk_ = chunk;
            failedWritten_ = written;
            error_ = std::move(error);
        }
    }

    const std::span<std::uint8_t> out_;
    const std::size_t count_;
    const std::size_t chunkSize_;
    const std::size_t chunkCount_;
    const ChunkFill& fill_;
    std::mutex mutex_;
    std::size_t next_ = 0;
    std::size_t failedChunk_ = 0;
    std::size_t failedWritten_ = 0;
    std::exception_ptr error_;
};

} // namespace

void FillInPlace(std::span<std::uint8_t> out, std::size_t chunkSize, unsigned threads,
                 const ChunkFill& fill, std::size_t& done) {
    ChunkRun run(out, chunkSize, fill);
    {
        // The calling thread is one of them, and there are no more of them than chunks.
        const std::size_t threadCount =
            std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(run.ChunkCount(), 1));
        const std::size_t helperCount = threadCount - 1;
        std::vector<std::jthread> helpers;
        helpers.reserve(helperCount);
        for (std::size_t i = 0; i < helperCount; ++i) {
            try {
                helpers.emplace_back([&run] { run.Work(); });
            } catch (const std::system_error&) {
                // The machine gives no more threads: the ones running share the work.
                break;
            }
        }
        run.Work();
    }
    run.Finish(done);
}

} // namespace kelvaro
