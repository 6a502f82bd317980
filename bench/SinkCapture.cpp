/*
 * Runs a private sound server through an external script and captures its null sink's monitor from
 * a parec child process. The server object starts the script and then redirects this process's
 * environment, so it must exist before sound clients connect. The monitor object forks parec, and
 * a thread passes each pipe read to the callback with its arrival time until the pipe closes.
 */
#include "SinkCapture.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kelvaro::bench {

namespace {

// Runs the sound-server script with an action, the server's folder and, for a start, the kind;
// its exit status.
int RunServerScript(std::string action, const std::filesystem::path& folder,
                    std::string kind = {}) {
    std::string script = KELVARO_SOUND_SERVER_SCRIPT;
    std::string where = folder.string();
    // The first null ends the list, so an empty kind leaves the script with two arguments.
    char* argv[] = {script.data(), action.data(), where.data(),
                    kind.empty() ? nullptr : kind.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
        return -1;
    }
    int status = 0;
    // A script killed by a signal also gives -1, so 0 means only a normal exit with success.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace

ServerKind ChosenServerKind() {
    const char* kind = std::getenv("KELVARO_BENCH_SERVER");
    // The match is exact: "PipeWire" or an unset variable gives Pulse.
    return kind && std::string_view(kind) == "pipewire" ? ServerKind::PipeWire : ServerKind::Pulse;
}

PrivateSoundServer::PrivateSoundServer(const std::string& name, ServerKind kind)
    : folder_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    started_ =
        RunServerScript("start", folder_, kind == ServerKind::PipeWire ? "pipewire" : "pulse") == 0;
    ::setenv("XDG_RUNTIME_DIR", (folder_ / "runtime").c_str(), 1);
    ::setenv("HOME", (folder_ / "home").c_str(), 1);
    ::unsetenv("KELVARO_AUDIO");
}

PrivateSoundServer::~PrivateSoundServer() {
    Stop();
}

bool PrivateSoundServer::Stop() {
    if (!started_) {
        return false;
    }
    // Cleared before the script runs, so the destructor after an explicit Stop does nothing.
    started_ = false;
    // The script removes the folder; this removes it also when the script could not run.
    const bool stopped = RunServerScript("stop", folder_) == 0;
    std::filesystem::remove_all(folder_);
    return stopped;
}

SinkMonitor::SinkMonitor(OnRead onRead) : onRead_(std::move(onRead)) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        std::abort();
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        // The format must match ReadLoop's int16_t buffer: at 44100 Hz mono, its 4096 samples hold
        // about 93 ms.
        const char* const argv[] = {"/usr/bin/parec",   "--device=kvnull.monitor",
                                    "--format=s16le",   "--rate=44100",
                                    "--channels=1",     "--raw",
                                    "--latency-msec=1", nullptr};
        ::execv(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    fd_ = pipeFds[0];
    // Started last, because ReadLoop uses fd_ and onRead_ at once.
    reader_ = std::thread([this] { ReadLoop(); });
}

SinkMonitor::~SinkMonitor() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    // With parec gone the pipe reaches its end and ReadLoop returns; fd_ stays open until then.
    reader_.join();
    ::close(fd_);
}

void SinkMonitor::ReadLoop() {
    std::int16_t samples[4096];
    for (;;) {
        const ssize_t got = ::read(fd_, samples, sizeof samples);
        if (got <= 0) {
            return;
        }
        // Runs on the reader thread, and the span is valid only during the call because the next
        // read overwrites the buffer.
        onRead_({samples, static_cast<std::size_t>(got) / 2}, Clock::now());
    }
}

void LatencyRuns(benchmark::internal::Benchmark* benchmark) {
    benchmark->UseManualTime()
        ->Iterations(1)
        ->Repetitions(20)
        ->ComputeStatistics("worst",
                            [](const std::vector<double>& values) {
                                return *std::max_element(values.begin(), values.end());
                            })
        ->ReportAggregatesOnly()
        ->Unit(benchmark::kMillisecond);
}

} // namespace kelvaro::bench
