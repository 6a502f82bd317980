// SPDX-License-Identifier: GPL-3.0-or-later
// The chunked fill straight into a buffer: every item in its place whatever the thread count and
// the buffer's alignment, and on an error exactly the items before the first failing one.

#include "signal/fill/FillInPlace.h"

#include "signal/Errors.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvaro {
namespace {

// Item i of the sequence: its own index, so an item out of place shows, with both signs so
// that swapped bytes show too.
std::int16_t ItemAt(std::size_t i) {
    return static_cast<std::int16_t>(static_cast<int>(i % 30011) - 15000);
}

void FillIndices(std::size_t first, std::span<std::int16_t> out, std::size_t& written) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = ItemAt(first + i);
        written = i + 1;
    }
}

// A buffer for `count` items at `offset` bytes from an allocation's start (1: not aligned for
// them), with a marked byte on either side to show a write out of bounds.
class Output {
public:
    static constexpr std::uint8_t kMark = 0xA5;

    Output(std::size_t count, std::size_t offset)
        : bytes_(offset + 2 * count + 1, kMark), items_(bytes_.data() + offset, 2 * count) {}

    std::span<std::uint8_t> Items() const { return items_; }

    // How many items from the start hold their values.
    std::size_t InPlace() const {
        std::size_t i = 0;
        for (; 2 * i < items_.size(); ++i) {
            std::int16_t item = 0;
            std::memcpy(&item, items_.data() + 2 * i, sizeof item);
            if (item != ItemAt(i)) {
                break;
            }
        }
        return i;
    }

    bool BoundsUntouched() const {
        return bytes_.back() == kMark && (items_.data() == bytes_.data() || bytes_[0] == kMark);
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::span<std::uint8_t> items_;
};

// Holds threads back until it opens; a wait gives up after 10 s so that a fault cannot hang the
// test.
class Gate {
public:
    void Open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        opened_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

TEST(FillInPlace, PutsEveryItemInItsPlace) {
    for (const unsigned threads : {1u, 2u, 7u, 32u}) {
        for (const std::size_t count : {0u, 1u, 999u, 1000u, 123457u}) {
            // Chunks of 5000 take more than one round through the staging of a thread.
            for (const std::size_t chunkSize : {1000u, 5000u}) {
                for (const std::size_t offset : {0u, 1u}) {
                    Output output(count, offset);
                    std::size_t done = 12345;
                    FillInPlace(output.Items(), chunkSize, threads, FillIndices, done);
                    EXPECT_EQ(done, count);
                    EXPECT_EQ(output.InPlace(), count)
                        << threads << " " << count << " " << chunkSize << " " << offset;
                    EXPECT_TRUE(output.BoundsUntouched());
                }
            }
        }
    }
}

TEST(FillInPlace, AnErrorLeavesExactlyTheItemsBeforeIt) {
    constexpr std::size_t kCount = 200000;
    for (const std::size_t failing : {std::size_t{0}, std::size_t{54321}, kCount - 1}) {
        for (const unsigned threads : {1u, 4u, 16u}) {
            for (const std::size_t chunkSize : {1000u, 5000u}) {
                for (const std::size_t offset : {0u, 1u}) {
                    std::atomic<int> running{0};
                    const auto fill = [&](std::size_t first, std::span<std::int16_t> out,
                                          std::size_t& written) {
                        ++running;
                        struct Leave {
                            std::atomic<int>& running;
                            ~Leave() { --running; }
                        } leave{running};
                        for (std::size_t i = 0; i < out.size(); ++i) {
                            if (first + i == failing) {
                                throw FloatOverflowError();
                            }
                            out[i] = ItemAt(first + i);
                            written = i + 1;
                        }
                    };
                    Output output(kCount, offset);
                    std::size_t done = 12345;
                    EXPECT_THROW(FillInPlace(output.Items(), chunkSize, threads, fill, done),
                                 FloatOverflowError);
                    EXPECT_EQ(running.load(), 0) << "a thread still running";
                    EXPECT_EQ(done, failing)
                        << failing << " " << threads << " " << chunkSize << " " << offset;
                    EXPECT_EQ(output.InPlace(), failing);
                    EXPECT_TRUE(output.BoundsUntouched());
                }
            }
        }
    }
}

// A later chunk that fails first in time does not hide an earlier failure.
TEST(FillInPlace, TheFirstFailingItemDecidesWhicheverFailsFirst) {
    constexpr std::size_t kEarly = 54321;
    constexpr std::size_t kLate = 150000;
    Gate lateFailed;
    const auto fill = [&](std::size_t first, std::span<std::int16_t> out, std::size_t& written) {
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (first + i == kEarly) {
                lateFailed.Wait();
                throw FloatOverflowError();
            }
            if (first + i == kLate) {
                lateFailed.Open();
                throw StreamError();
            }
            out[i] = ItemAt(first + i);
            written = i + 1;
        }
    };
    Output output(200000, 0);
    std::size_t done = 0;
    EXPECT_THROW(FillInPlace(output.Items(), 1000, 4, fill, done), FloatOverflowError);
    EXPECT_EQ(done, kEarly);
    EXPECT_EQ(output.InPlace(), kEarly);
}

// Once a failure is known no chunk starts, so a long run ends soon after it. The chunks past the
// failing one wait for it and are slow, so that one that starts late shows in the count.
TEST(FillInPlace, NoChunkStartsAfterAFailure) {
    constexpr std::size_t kChunks = 10000;
    for (const unsigned threads : {2u, 8u}) {
        Gate failed;
        std::atomic<std::size_t> startedBeyond{0};
        const auto fill = [&](std::size_t first, std::span<std::int16_t> out,
                              std::size_t& written) {
            if (first == 0) {
                failed.Open();
                throw StreamError();
            }
            ++startedBeyond;
            failed.Wait();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            FillIndices(first, out, written);
        };
        Output output(100 * kChunks, 0);
        std::size_t done = 12345;
        EXPECT_THROW(FillInPlace(output.Items(), 100, threads, fill, done), StreamError);
        EXPECT_EQ(done, 0u);
        EXPECT_LT(startedBeyond.load(), kChunks / 10) << threads;
    }
}

} // namespace
} // namespace kelvaro
