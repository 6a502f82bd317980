// SPDX-License-Identifier: GPL-3.0-or-later
#include "SignalStream.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace kelvaro {

namespace {

// No object may be larger, so no request beyond it is tried.
constexpr std::size_t kLargestStream = std::numeric_limits<std::ptrdiff_t>::max();

} // namespace

StreamError::StreamError() : Error("Out of memory while expanding memory stream") {}

// Size and capacity are zeroed together with the loss of the storage, so the stream moved from can
// be written again and simply allocates anew.
SignalStream::SignalStream(SignalStream&& other) noexcept
    : storage_(std::move(other.storage_)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SignalStream& SignalStream::operator=(SignalStream&& other) noexcept {
    storage_ = std::move(other.storage_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
}

// The new block is allocated and filled before the old one is released, so a failure leaves the
// stream unchanged. A smaller request never shrinks it.
void SignalStream::Reserve(std::size_t bytes) {
    if (bytes <= capacity_) {
        return;
    }
    if (bytes > kLargestStream) {
        throw StreamError();
    }
    std::unique_ptr<std::uint8_t[]> storage;
    try {
        storage = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
    } catch (const std::bad_alloc&) {
        throw StreamError();
    }
    // An empty stream may have no storage yet, and memcpy must not be given a null pointer.
    if (size_ > 0) {
        std::memcpy(storage.get(), storage_.get(), size_);
    }
    storage_ = std::move(storage);
    capacity_ = bytes;
}

void SignalStream::Grow(std::size_t bytes) {
    if (bytes <= capacity_ - size_) {
        return;
    }
    // Compared by subtraction, so that size_ + bytes below cannot wrap.
    if (bytes > kLargestStream - size_) {
        throw StreamError();
    }
    const std::size_t needed = size_ + bytes;
    // Doubling keeps many small writes from copying the stream each time: a full 1000-byte stream
    // that needs 2 more grows to 2000. A larger need wins over the doubling.
    Reserve(std::max(needed, std::min(2 * capacity_, kLargestStream)));
}

void SignalStream::Write(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return;
    }
    Grow(bytes.size());
    std::memcpy(storage_.get() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
}

void SignalStream::WriteSample(std::int16_t sample) {
    const auto bits = static_cast<std::uint16_t>(sample);
    // Shifts fix the byte order whatever the machine's own: -2 is 0xFFFE and is written as FE FF.
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(bits & 0xFF),
                                   static_cast<std::uint8_t>(bits >> 8)};
    Write(bytes);
}

// size_ does not move until Commit, so a second Prepare without one gives the same room again.
std::span<std::uint8_t> SignalStream::Prepare(std::size_t bytes) {
    Grow(bytes);
    return {storage_.get() + size_, bytes};
}

} // namespace kelvaro
