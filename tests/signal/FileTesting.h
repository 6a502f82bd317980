// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the tests of the program's files share: a signal whose bytes show where each one went,
// and the message of the error an action raises.

#include "signal/stream/SignalStream.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelvaro::file_testing {

// `bytes` bytes, each its index times 7: no two nearby bytes are alike.
inline SignalStream PatternStream(std::size_t bytes) {
    SignalStream stream;
    std::vector<std::uint8_t> data(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        data[i] = static_cast<std::uint8_t>(i * 7);
    }
    stream.Write(data);
    return stream;
}

// The message of the `Failure` that `action` raises, or "(no error)".
template <typename Failure>
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& error) {
        return error.what();
    }
    return "(no error)";
}

} // namespace kelvaro::file_testing
