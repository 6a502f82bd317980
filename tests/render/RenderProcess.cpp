// SPDX-License-Identifier: GPL-3.0-or-later
#include "RenderProcess.h"

#include "signal/Synthesis.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvaro::render_testing {

// Fixed when the tests are compiled; PATH is not searched.
std::filesystem::path BuiltRender() {
    return KELVARO_RENDER_PATH;
}

Outcome RunProgram(const std::filesystem::path& program, const std::filesystem::path& folder,
                   std::vector<std::string> arguments, std::vector<std::string> environment,
                   const std::function<void(pid_t)>& whileRunning) {
    // execv passes the arguments as they are, so the program's own name has to be put first.
    arguments.insert(arguments.begin(), program.string());
    const std::string out = (folder / "stdout").string();
    const std::string err = (folder / "stderr").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // putenv keeps the pointer and makes no copy, so the strings must live until execv. Only
        // the child's environment changes.
        for (auto& setting : environment) {
            ::putenv(setting.data());
        }
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // _exit skips the exit handlers and stdio buffers copied from the test process. A program
        // that cannot be started therefore shows as status 127.
        if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0) {
            ::_exit(127);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    EXPECT_GT(pid, 0);
    // May run before the child reaches execv. The child is not reaped until waitpid below, so its
    // pid stays valid here even if it has already ended.
    if (whileRunning) {
        whileRunning(pid);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    // An exit with 3 gives {3, 0}, an end by SIGINT {-1, SIGINT}. The files are read only after
    // the wait, when the program has finished writing.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            WIFSIGNALED(status) ? WTERMSIG(status) : 0, ReadFile(out), ReadFile(err)};
}

Outcome RunRender(const std::filesystem::path& folder, std::vector<std::string> arguments,
                  std::vector<std::string> environment,
                  const std::function<void(pid_t)>& whileRunning) {
    return RunProgram(BuiltRender(), folder, std::move(arguments), std::move(environment),
                      whileRunning);
}

// A file that cannot be opened gives an empty string, just as an empty file does; check existence
// separately where that matters.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Repeated(const std::string& block, std::size_t times) {
    std::string all;
    for (std::size_t i = 0; i < times; ++i) {
        all += block;
    }
    return all;
}

std::string Synthesized(const ToneSettings& settings) {
    SignalStream stream;
    SynthesizeTone(ReadToneRequest(settings), stream);
    return {stream.Bytes().begin(), stream.Bytes().end()};
}

} // namespace kelvaro::render_testing
