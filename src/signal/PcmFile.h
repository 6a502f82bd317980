#pragma once

#include "SignalStream.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

namespace kelvaro {

// Replaces the file at `path` with the given bytes atomically (an existing file stays as it was
// when anything fails, and no partial file is left). Raises FileCreateError when the file cannot
// be created or replaced (also a read-only target), StreamWriteError when writing fails part-way.
void ReplaceFile(const std::string& path,
                 std::initializer_list<std::span<const std::uint8_t>> parts);

// The raw PCM export: the stream's bytes and nothing else.
void SavePcmFile(const std::string& path, const SignalStream& stream);

} // namespace kelvaro
