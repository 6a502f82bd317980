#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>

namespace kelvaro {

// Why an atomic write failed: creating or replacing the file, or writing its bytes, with the
// system's error number. Each file format turns it into its own message.
class FileWriteFailure : public std::runtime_error {
public:
    enum class Stage { Create, Write };
    FileWriteFailure(Stage stage, int error);
    Stage stage;
    int error;
};

// Replaces the file at `path` with the given bytes, one part after another, atomically: they go
// to a new file in the same folder, which is flushed to disk and then renamed over the target.
// A failure leaves an existing file as it was and no partial file behind. A read-only target is
// refused (EACCES), as it could not be rewritten in place either. Raises FileWriteFailure.
void WriteFileAtomically(const std::string& path,
                         std::initializer_list<std::span<const std::uint8_t>> parts);

} // namespace kelvaro
