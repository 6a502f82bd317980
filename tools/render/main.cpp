// SPDX-License-Identifier: GPL-3.0-or-later
// kelvaro-render: renders the signal the window would produce from the same control texts,
// without a window, as raw PCM or WAV, and plays it on a sound device.
//
// This program renders without Qt; for the sound devices it becomes kelvaro-render-audio.

#include "Run.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

// The sound program's place relative to this program's folder, the same in the build tree and in
// an installation. The folder is the kernel's record of this program, not a path a caller gives.
std::filesystem::path SoundProgram() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        throw kelvaro::render::SoundProgramError("/proc/self/exe: " + error.message());
    }
    return (self.parent_path() / KELVARO_SOUND_PROGRAM).lexically_normal();
}

// Replaces this process by the sound program on the same arguments and environment, so that it
// keeps the process id, the standard streams and the exit status that a caller waits for.
[[noreturn]] void StartSoundProgram(char** argv) {
    const std::string program = SoundProgram().string();
    ::execv(program.c_str(), argv);
    throw kelvaro::render::SoundProgramError(program + ": " + std::strerror(errno));
}

} // namespace

int main(int argc, char** argv) {
    return kelvaro::render::Run(
        argc, argv, [](int&, char** arguments) -> std::unique_ptr<kelvaro::render::Sound> {
            StartSoundProgram(arguments);
        });
}
