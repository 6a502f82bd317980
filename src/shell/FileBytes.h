#pragma once

#include <string>

namespace kelvaro::shell {

// The bytes of the file at `path`. `error` is 0 when it was read whole, else the system's error
// number: ENOENT for a missing file, another for one that is there but cannot be read (such as
// a folder in its place); the bytes are then empty.
std::string ReadFileBytes(const std::string& path, int& error);

} // namespace kelvaro::shell
