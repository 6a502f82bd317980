// SPDX-License-Identifier: GPL-3.0-or-later
// record-monitor FILE LATENCY_MS
// Writes what the sound server's "kvnull" sink plays, read from its monitor as mono 16-bit
// little-endian samples at 44100 Hz, to FILE as it arrives, until SIGTERM or SIGINT; for the
// shell tests, which read the monitor as the C++ tests do. FILE stays empty until the monitor
// flows. Exits 0 when ended by a signal, 2 on a usage or start error.
#include "support/SinkMonitor.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    const long latencyMs = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
    if (argc != 3 || latencyMs <= 0) {
        std::fprintf(stderr, "usage: %s FILE LATENCY_MS\n", argv[0]);
        return 2;
    }
    // Blocked here, the signals reach only the wait below, also while the reader thread runs.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);

    const int fd = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(argv[1]);
        return 2;
    }
    bool written = true;
    {
        kelvaro::test_support::SinkMonitor monitor(
            [fd, &written](std::span<const std::int16_t> samples, auto) {
                std::vector<std::uint8_t> bytes;
                bytes.reserve(2 * samples.size());
                for (const std::int16_t sample : samples) {
                    const auto bits = static_cast<std::uint16_t>(sample);
                    bytes.push_back(static_cast<std::uint8_t>(bits & 0xff));
                    bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
                }
                written = written && ::write(fd, bytes.data(), bytes.size()) ==
                                         static_cast<ssize_t>(bytes.size());
            },
            std::chrono::milliseconds(latencyMs));
        if (!monitor.Started()) {
            std::fprintf(stderr, "cannot start parec\n");
            return 2;
        }
        int signal = 0;
        sigwait(&ending, &signal);
    }
    if (!written || ::close(fd) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 2;
    }
    return 0;
}
