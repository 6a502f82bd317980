// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Samples.h"

#include <fstream>
#include <iterator>

namespace kelvaro::test_support {

// Turns raw little-endian bytes into 16-bit samples, either from memory or from a whole file read
// in binary mode.
Samples SamplesOf(std::span<const std::uint8_t> bytes) {
    Samples samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The bytes widen to int before the shift, and the cast restores the sign: ff ff becomes
        // -1.
        samples[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    return samples;
}

std::optional<Samples> ReadSamples(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    return SamplesOf(bytes);
}

} // namespace kelvaro::test_support
