#pragma once

#include "SignalStream.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

namespace kelvaro {

// Replaces the file at `path` with the given bytes, one part after another, atomically: they go
// to a new file in the same folder, which is flushed to disk and then renamed over the target.
// A failure leaves an existing file as it was and no partial file behind. Raises
// FileCreateError (the file cannot be created or replaced, or the target is read-only) or
// StreamWriteError (writing or flushing failed part-way, a full disk).
void ReplaceFile(const std::string& path,
                 std::initializer_list<std::span<const std::uint8_t>> parts);

// The raw PCM export: the stream's bytes and nothing else.
void SavePcmFile(const std::string& path, const SignalStream& stream);

} // namespace kelvaro
