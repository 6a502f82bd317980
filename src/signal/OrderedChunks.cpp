#include "OrderedChunks.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace kelvaro {

namespace {

// A chunk's place: filled by one worker, then read by the calling thread, then free again.
struct Slot {
    std::vector<std::int16_t> items;
    std::size_t chunk = 0;
    std::size_t written = 0;
    std::exception_ptr error;
    bool ready = false;
};

// Slots beyond one per worker, so that a worker rarely waits for the calling thread.
constexpr std::size_t kSpareSlots = 2;

class Pipeline {
public:
    Pipeline(std::size_t count, std::size_t chunkSize, unsigned threads, const ChunkFill& fill)
        : count_(count), chunkSize_(chunkSize), chunkCount_((count + chunkSize - 1) / chunkSize),
          fill_(fill), slots_(std::size_t{threads} + kSpareSlots) {
        for (Slot& slot : slots_) {
            slot.items.resize(chunkSize);
        }
    }

    // Takes chunks in increasing order. Chunk c waits for its slot until chunk c - slots has
    // been handed over, which needs only smaller chunks: the smallest chunk not yet handed over
    // never waits, so the pipeline always moves.
    void Work() {
        for (;;) {
            std::size_t chunk = 0;
            {
                std::unique_lock lock(mutex_);
                if (stopping_ || next_ == chunkCount_) {
                    return;
                }
                chunk = next_++;
                slotFree_.wait(lock,
                               [&] { return stopping_ || chunk < handedOver_ + slots_.size(); });
                if (stopping_) {
                    return;
                }
            }
            Slot& slot = slots_[chunk % slots_.size()];
            const std::size_t first = chunk * chunkSize_;
            const std::size_t size = std::min(chunkSize_, count_ - first);
            slot.written = 0;
            slot.error = nullptr;
            try {
                fill_(first, std::span(slot.items.data(), size), slot.written);
            } catch (...) {
                slot.error = std::current_exception();
            }
            {
                std::lock_guard lock(mutex_);
                slot.chunk = chunk;
                slot.ready = true;
            }
            chunkReady_.notify_one();
        }
    }

    void HandOver(const ChunkSink& sink) {
        for (std::size_t chunk = 0; chunk < chunkCount_; ++chunk) {
            Slot& slot = slots_[chunk % slots_.size()];
            {
                std::unique_lock lock(mutex_);
                chunkReady_.wait(lock, [&] { return slot.ready && slot.chunk == chunk; });
            }
            sink(std::span<const std::int16_t>(slot.items.data(), slot.written));
            if (slot.error) {
                std::rethrow_exception(slot.error);
            }
            {
                std::lock_guard lock(mutex_);
                slot.ready = false;
                ++handedOver_;
            }
            slotFree_.notify_all();
        }
    }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        slotFree_.notify_all();
    }

private:
    const std::size_t count_;
    const std::size_t chunkSize_;
    const std::size_t chunkCount_;
    const ChunkFill& fill_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable chunkReady_;
    std::condition_variable slotFree_;
    std::size_t next_ = 0;
    std::size_t handedOver_ = 0;
    bool stopping_ = false;
};

void FillOnThisThread(std::size_t count, std::size_t chunkSize, const ChunkFill& fill,
                      const ChunkSink& sink) {
    std::vector<std::int16_t> items(std::min(chunkSize, count));
    for (std::size_t first = 0; first < count; first += chunkSize) {
        const std::size_t size = std::min(chunkSize, count - first);
        std::size_t written = 0;
        try {
            fill(first, std::span(items.data(), size), written);
        } catch (...) {
            sink(std::span<const std::int16_t>(items.data(), written));
            throw;
        }
        sink(std::span<const std::int16_t>(items.data(), size));
    }
}

} // namespace

void FillInOrder(std::size_t count, std::size_t chunkSize, unsigned threads, const ChunkFill& fill,
                 const ChunkSink& sink) {
    const std::size_t chunkCount = (count + chunkSize - 1) / chunkSize;
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, chunkCount));
    if (threads <= 1) {
        FillOnThisThread(count, chunkSize, fill, sink);
        return;
    }
    Pipeline pipeline(count, chunkSize, threads, fill);
    std::vector<std::jthread> workers;
    // Declared after the workers, so it runs first on the way out: on an error the workers
    // stop waiting before they are joined.
    struct StopOnExit {
        Pipeline& pipeline;
        ~StopOnExit() { pipeline.Stop(); }
    };
    workers.reserve(threads);
    StopOnExit stopOnExit{pipeline};
    for (unsigned i = 0; i < threads; ++i) {
        try {
            workers.emplace_back([&pipeline] { pipeline.Work(); });
        } catch (const std::system_error&) {
            // The machine gives no more threads: the ones running share the work.
            break;
        }
    }
    if (workers.empty()) {
        FillOnThisThread(count, chunkSize, fill, sink);
        return;
    }
    pipeline.HandOver(sink);
}

} // namespace kelvaro
