// SPDX-License-Identifier: GPL-3.0-or-later
// The null backend: one device that takes the block in real time, paced by the clock in the
// chunks a sound card would take, and records what it consumed.

#include "BlockReader.h"
#include "OutputDevice.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvaro::audio {

namespace {

// Plays a block against the clock on a thread of its own. Start ends any earlier thread, opens the
// optional record file and hands it with the header to Play, which pulls chunks through a
// BlockReader and sleeps until the next is due. The mutex guards the stop flag, and the condition
// variable lets Stop cut a sleep short. Once Stop has joined the thread, the header is no longer
// in use.
constexpr const char* kNullName = "Null Output";
constexpr auto kChunkTime = std::chrono::milliseconds(10);

class NullDevice final : public OutputDevice {
public:
    NullDevice(const WaveFormat& format, std::string recordPath)
        : format_(format), recordPath_(std::move(recordPath)) {}
    ~NullDevice() override { Stop(); }

    void Start(WaveHeader& header) override {
        Stop();
        std::FILE* record = nullptr;
        if (!recordPath_.empty()) {
            // Opened here and not in Play, so that a failure reaches the caller as an exception.
            // Appending keeps the blocks of earlier starts.
            record = std::fopen(recordPath_.c_str(), "ab");
            if (!record) {
                throw BackendError("cannot write the record " + recordPath_);
            }
        }
        // Needs no lock: the old thread has been joined and the new one does not exist yet.
        stopping_ = false;
        thread_ = std::thread([this, &header, record] { Play(header, record); });
        header_ = &header;
    }

    void Stop() override {
        // A thread that has played to its end is still joinable, so it passes this test and is
        // joined below.
        if (!thread_.joinable()) {
            return;
        }
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
        header_->flags.fetch_or(kHeaderDone);
        header_ = nullptr;
    }

    std::string Failure() const override { return {}; }

private:
    // Takes one chunk at the start of each chunk time, as a card pulls its next period, and
    // is done when the last chunk would have been heard to its end.
    void Play(WaveHeader& header, std::FILE* record) {
        BlockReader reader(header);
        // Rounded down to whole sample frames: 176400 bytes per second with 4-byte frames gives
        // 176 * 10 = 1760 bytes.
        const std::size_t chunkBytes = format_.averageBytesPerSecond / 1000 *
                                       static_cast<std::size_t>(kChunkTime.count()) /
                                       format_.blockAlign * format_.blockAlign;
        // At least one frame, since a chunk of 0 bytes would make Read return 0 and look like the
        // end of the block.
        std::vector<std::uint8_t> chunk(std::max<std::size_t>(chunkBytes, format_.blockAlign));
        const auto start = std::chrono::steady_clock::now();
        // Held except during the waits, so Stop can set its flag only while this thread sleeps.
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            const std::size_t taken = reader.Read(chunk.data(), chunk.size());
            if (taken == 0) {
                const auto heard =
                    start + std::chrono::microseconds(reader.BytesRead() * 1'000'000 /
                                                      format_.averageBytesPerSecond);
                // False means the time came without a stop. After a stop, the done bit is left to
                // Stop.
                if (!wake_.wait_until(lock, heard, [this] { return stopping_; })) {
                    header.flags.fetch_or(kHeaderDone);
                }
                break;
            }
            if (record) {
                std::fwrite(chunk.data(), 1, taken, record);
                std::fflush(record);
            }
            // Reckoned from the start and all bytes read, so neither late wake-ups nor the rounded
            // chunk size add up to a drift.
            const auto next = start + std::chrono::microseconds(reader.BytesRead() * 1'000'000 /
                                                                format_.averageBytesPerSecond);
            wake_.wait_until(lock, next, [this] { return stopping_; });
        }
        if (record) {
            std::fclose(record);
        }
    }

    WaveFormat format_;
    std::string recordPath_;
    std::thread thread_;
    WaveHeader* header_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

DeviceList NullDevices() {
    return {{Device{kNullName, kNullName}}, 0};
}

std::unique_ptr<OutputDevice> OpenNull(const Device&, const WaveFormat& format) {
    const char* record = std::getenv("KELVARO_AUDIO_RECORD");
    return std::make_unique<NullDevice>(format, record ? record : "");
}

} // namespace

const Backend& NullBackend() {
    static const Backend backend{NullDevices, OpenNull};
    return backend;
}

} // namespace kelvaro::audio
