// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Error.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace kelvaro {

// The signal buffer could not be grown.
class StreamError : public Error {
public:
    StreamError();
};

// The signal buffer: a growable in-memory byte stream of 16-bit little-endian samples.
// A failure to grow raises StreamError and leaves the bytes written so far.
// Room is never zero-filled: a long buffer's pages are first touched by whoever writes them.
class SignalStream {
public:
    SignalStream() = default;
    // A stream moved from is empty.
    SignalStream(SignalStream&& other) noexcept;
    SignalStream& operator=(SignalStream&& other) noexcept;

    // Makes room for `bytes` in all, so that writing up to that size cannot fail.
    void Reserve(std::size_t bytes);
    void Write(std::span<const std::uint8_t> bytes);
    void WriteSample(std::int16_t sample);

    // The room for the next `bytes` bytes past the end, made as Reserve would, for the caller
    // to write in place; its contents are undefined until written. It stays valid until the
    // stream next grows.
    std::span<std::uint8_t> Prepare(std::size_t bytes);
    // Appends the first `bytes` bytes of the room that Prepare gave (no more than it gave).
    void Commit(std::size_t bytes) { size_ += bytes; }

    std::span<const std::uint8_t> Bytes() const { return {storage_.get(), size_}; }
    std::size_t Size() const { return size_; }

private:
    // Makes room for `bytes` more past the end.
    void Grow(std::size_t bytes);

    std::unique_ptr<std::uint8_t[]> storage_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace kelvaro
