/*
 * Passes the parts to WriteFileAtomically and translates a FileWriteFailure by its stage into the
 * errors callers handle.
 */
#include "PcmFile.h"

#include "AtomicFile.h"
#include "Errors.h"

namespace kelvaro {

void ReplaceFile(const std::string& path,
                 std::initializer_list<std::span<const std::uint8_t>> parts) {
    try {
        WriteFileAtomically(path, parts);
    } catch (const FileWriteFailure& failure) {
        if (failure.stage == FileWriteFailure::Stage::Create) {
            throw FileCreateError(path);
        }
        // Every stage but Create ends here, and the path is dropped.
        throw StreamWriteError();
    }
}

void SavePcmFile(const std::string& path, const SignalStream& stream) {
    ReplaceFile(path, {stream.Bytes()});
}

} // namespace kelvaro
