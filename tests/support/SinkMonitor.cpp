// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SinkMonitor.h"

#include "support/Samples.h"

#include <csignal>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kelvaro::test_support {

// Runs parec as a child process and passes what it writes to a callback. The constructor makes the
// pipe, forks, and starts a thread in ReadLoop, which reads until the pipe ends or fails. The
// destructor ends the child first, which lets that thread finish.
SinkMonitor::SinkMonitor(OnRead onRead, std::chrono::milliseconds latency,
                         const MonitorFormat& format)
    : onRead_(std::move(onRead)) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return;
    }
    // These strings own the text that argv points to, so they must live until the exec. Building
    // them before the fork keeps allocation out of the child.
    const std::string options[] = {"--device=" + format.source, "--format=" + format.format,
                                   "--rate=" + std::to_string(format.rate),
                                   "--channels=" + std::to_string(format.channels),
                                   "--latency-msec=" + std::to_string(latency.count())};
    const char* const argv[] = {"/usr/bin/parec",   options[0].c_str(),
                                options[1].c_str(), options[2].c_str(),
                                options[3].c_str(), "--raw",
                                options[4].c_str(), nullptr};
    pid_ = ::fork();
    if (pid_ == 0) {
        // The reading ends with this process, also when it crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // parec ends on SIGTERM also when this process has blocked it for a thread of its own.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (::dup2(pipeFds[1], 1) < 0) {
            ::_exit(127);
        }
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::execv(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    fd_ = pipeFds[0];
    // With no child there is no reader thread either; the destructor still closes the read end.
    if (pid_ < 0) {
        return;
    }
    reader_ = std::thread([this] { ReadLoop(); });
}

SinkMonitor::~SinkMonitor() {
    // The guard matters after a failed fork: kill with -1 would signal every process this one may
    // signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    // The descriptor is closed after the join, so the thread never reads from a closed or reused
    // number.
    if (reader_.joinable()) {
        reader_.join();
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void SinkMonitor::ReadLoop() {
    // A read may end inside a sample: its first byte waits for the next read.
    std::uint8_t bytes[8192];
    std::size_t kept = 0;
    std::vector<std::int16_t> samples;
    for (;;) {
        const ssize_t got = ::read(fd_, bytes + kept, sizeof bytes - kept);
        if (got <= 0) {
            return;
        }
        const Clock::time_point arrived = Clock::now();
        const std::size_t held = kept + static_cast<std::size_t>(got);
        samples = SamplesOf({bytes, held});
        // Five bytes give two samples; the fifth moves to the front and the next read lands behind
        // it.
        kept = held % 2;
        if (kept != 0) {
            bytes[0] = bytes[held - 1];
        }
        // A read that completes no sample makes no call. The span is valid only during the call,
        // as the next read replaces `samples`.
        if (!samples.empty()) {
            onRead_(samples, arrived);
        }
    }
}

} // namespace kelvaro::test_support
