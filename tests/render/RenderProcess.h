// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Running the built kelvaro-render as a user does, for the renderer's tests.

#include "signal/numeric/ToneRequest.h"

#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kelvaro::render_testing {

struct Outcome {
    int status = -1; // the exit status, -1 when the program did not exit by itself
    int signal = 0;  // the signal that ended it, 0 when it exited
    std::string out;
    std::string err;
};

// The kelvaro-render of this build.
std::filesystem::path BuiltRender();

// Runs `program` with `arguments` and the `environment` settings (NAME=VALUE) added, its output
// streams kept in files of `folder`; `whileRunning` runs once it has been started, then the
// program is waited for.
Outcome RunProgram(const std::filesystem::path& program, const std::filesystem::path& folder,
                   std::vector<std::string> arguments, std::vector<std::string> environment = {},
                   const std::function<void(pid_t)>& whileRunning = {});

// RunProgram with the kelvaro-render of this build.
Outcome RunRender(const std::filesystem::path& folder, std::vector<std::string> arguments,
                  std::vector<std::string> environment = {},
                  const std::function<void(pid_t)>& whileRunning = {});

std::string ReadFile(const std::filesystem::path& path);

// `block` `times` over.
std::string Repeated(const std::string& block, std::size_t times);

// The bytes the synthesis gives for the settings, as the window would read them.
std::string Synthesized(const ToneSettings& settings);

} // namespace kelvaro::render_testing
