// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoundBench.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace kelvaro::bench {

namespace {

std::string ChosenServerKind() {
    const char* kind = std::getenv("KELVARO_BENCH_SERVER");
    // Only an unset variable gives "pulse"; one set to an empty string is passed on as it is.
    return kind ? kind : "pulse";
}

} // namespace

// The folder is declared before the server, so its path exists when the server is built and it
// outlives the server on destruction.
PrivateSoundServer::PrivateSoundServer(std::string_view name)
    : folder_(name), server_(folder_.path() / "server", ChosenServerKind()) {
    started_ = server_.Start();
    server_.UseInThisProcess();
    ::unsetenv("KELVARO_AUDIO");
}

bool PrivateSoundServer::Stop() {
    if (!started_) {
        return false;
    }
    // Cleared before stopping, so a second call returns false, as after a failed start.
    started_ = false;
    return server_.Stop();
}

void LatencyRuns(benchmark::internal::Benchmark* benchmark) {
    // Each benchmark must set its own iteration time.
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
