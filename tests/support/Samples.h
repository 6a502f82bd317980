// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace kelvaro::test_support {

// Mono 16-bit samples, as the devices play them and the sink's monitor gives them back.
using Samples = std::vector<std::int16_t>;

// Little-endian pairs of bytes; an odd last byte is left out.
Samples SamplesOf(std::span<const std::uint8_t> bytes);
// The samples of a raw file; nothing when it cannot be opened.
std::optional<Samples> ReadSamples(const std::filesystem::path& file);

} // namespace kelvaro::test_support
