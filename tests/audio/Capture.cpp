/*
 * Records what a sound device played and checks it against the block that was written. A capture
 * is built before the sound starts: MonitorCapture runs parec as a child process, RecordCapture
 * names a file through the environment, and in both Finish reads that file back as 16-bit samples
 * for HoldsRepeats to align and compare. Clients find a sound server through XDG_RUNTIME_DIR and
 * HOME, so these must be set before a MonitorCapture is made, as its child inherits them.
 */
#include "Capture.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kelvaro::audio::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Joins the bytes low byte first: 34 12 (hex) gives 0x1234, and FF FF gives -1. An odd byte at the
// end is dropped.
Samples SamplesOf(std::span<const std::uint8_t> bytes) {
    Samples samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    return samples;
}

// A file that cannot be opened gives no samples instead of an error, so to the comparison it looks
// like silence.
Samples ReadSamples(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    return SamplesOf(bytes);
}

void UseTestSoundServer() {
    if (const char* folder = std::getenv("KELVARO_TEST_SOUND_SERVER")) {
        ::setenv("XDG_RUNTIME_DIR", (fs::path(folder) / "runtime").c_str(), 1);
        ::setenv("HOME", (fs::path(folder) / "home").c_str(), 1);
    }
}

PrivateServer::PrivateServer(fs::path folder, std::string kind)
    : folder_(std::move(folder)), kind_(std::move(kind)) {}

// Runs the stop command even after an earlier Stop or without a Start, and ignores its result.
PrivateServer::~PrivateServer() {
    Stop();
}

bool PrivateServer::Start() {
    const std::string line = std::string(KELVARO_SOUND_SERVER_SCRIPT) + " start " +
                             folder_.string() + " " + kind_ + " >/dev/null";
    return std::system(line.c_str()) == 0;
}

bool PrivateServer::Stop() {
    const std::string line =
        std::string(KELVARO_SOUND_SERVER_SCRIPT) + " stop " + folder_.string() + " >/dev/null";
    return std::system(line.c_str()) == 0;
}

// The "pids" file holds pairs of a process number and a name; the name is read only to get to the
// next pair. Without the file no process is signalled.
void PrivateServer::Freeze(bool frozen) const {
    std::ifstream pids(folder_ / "pids");
    pid_t pid = 0;
    std::string name;
    while (pids >> pid >> name) {
        ::kill(pid, frozen ? SIGSTOP : SIGCONT);
    }
}

std::vector<std::string> PrivateServer::Environment() const {
    return {"XDG_RUNTIME_DIR=" + (folder_ / "runtime").string(),
            "HOME=" + (folder_ / "home").string()};
}

void PrivateServer::UseInThisProcess() const {
    ::setenv("XDG_RUNTIME_DIR", (folder_ / "runtime").c_str(), 1);
    ::setenv("HOME", (folder_ / "home").c_str(), 1);
}

MonitorCapture::MonitorCapture(fs::path file) : file_(std::move(file)) {
    // The strings are built before the fork so that the child needs only system calls: memory
    // allocation is not reliable in the child of a process with several threads.
    const std::string out = file_.string();
    const std::string errors = file_.string() + ".log";
    const char* const argv[] = {"/usr/bin/parec",     "--device=kvnull.monitor",
                                "--format=s16le",     "--rate=44100",
                                "--channels=1",       "--raw",
                                "--latency-msec=100", nullptr};
    pid_ = ::fork();
    if (pid_ == 0) {
        // The capture ends with the test, also when the test crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errorFd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The child leaves through _exit, so it never runs the test program's destructors or exit
        // handlers.
        if (fd < 0 || errorFd < 0 || ::dup2(fd, 1) < 0 || ::dup2(errorFd, 2) < 0) {
            ::_exit(127);
        }
        ::execv(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    if (pid_ < 0) {
        ADD_FAILURE() << "cannot start parec";
        return;
    }
    // The monitor gives silence while nothing plays: once it flows, the capture runs.
    for (int i = 0; i < 300 && (!fs::exists(file_) || fs::file_size(file_) == 0); ++i) {
        // At most 300 rounds of 10 ms, so a monitor that stays silent costs 3 seconds.
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_GT(fs::file_size(file_), 0u) << "the monitor gives nothing";
    // A sink that a monitor has just joined takes a moment to settle its latency; a stream that
    // starts in that moment is played, but its first 10-15 ms do not reach the monitor.
    std::this_thread::sleep_for(200ms);
}

MonitorCapture::~MonitorCapture() {
    Finish();
}

Samples MonitorCapture::Finish() {
    // After a failed fork or an earlier Finish pid_ is -1, and kill(-1) would signal every process
    // the user may signal. The test also lets the destructor call Finish again.
    if (pid_ > 0) {
        // Let the monitor deliver the last samples played before the capture ends.
        std::this_thread::sleep_for(300ms);
        ::kill(pid_, SIGTERM);
        // Waiting for the child to end also makes sure that parec writes nothing more when the
        // file is read below.
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    return ReadSamples(file_);
}

RecordCapture::RecordCapture(fs::path file) : file_(std::move(file)) {
    // Removes an older record, which would otherwise pass for this capture if the device wrote
    // nothing.
    fs::remove(file_);
    ::setenv("KELVARO_AUDIO_RECORD", file_.c_str(), 1);
}

RecordCapture::~RecordCapture() {
    ::unsetenv("KELVARO_AUDIO_RECORD");
}

// Reads the file as it stands, without waiting, so the device must have finished writing by then.
Samples RecordCapture::Finish() {
    return ReadSamples(file_);
}

::testing::AssertionResult HoldsRepeats(const Samples& captured, const Samples& block,
                                        std::optional<std::uint64_t> passes,
                                        std::uint64_t minimumPasses) {
    const auto nonZero = [](std::int16_t sample) { return sample != 0; };
    // Example: block 0 5 -5 0, captured 0 0 0 5 -5 0 0 5 -5 0 0. The first sound is at index 3 and
    // the block leads with one zero, so the comparison starts at index 2. The last sound is at
    // index 8, so 7 samples are heard.
    const auto blockMarker = std::find_if(block.begin(), block.end(), nonZero);
    const auto first = std::find_if(captured.begin(), captured.end(), nonZero);
    if (first == captured.end()) {
        // Silence is right only when exactly zero passes were asked for; with no exact count it
        // fails.
        return passes == 0u ? ::testing::AssertionSuccess()
                            : ::testing::AssertionFailure() << "the capture is silent";
    }
    const std::ptrdiff_t lead = blockMarker - block.begin();
    // With fewer samples ahead than the block has leading zeros, stepping back would go before the
    // start of the capture.
    if (first - captured.begin() < lead) {
        return ::testing::AssertionFailure() << "the capture begins inside the block";
    }
    const auto start = first - lead;
    const auto last = std::find_if(captured.rbegin(), captured.rend(), nonZero).base();
    const std::uint64_t heard = static_cast<std::uint64_t>(last - start);
    for (std::uint64_t i = 0; i < heard; ++i) {
        if (start[static_cast<std::ptrdiff_t>(i)] != block[i % block.size()]) {
            return ::testing::AssertionFailure()
                   << "sample " << i << " of the sound (pass " << i / block.size() << ", sample "
                   << i % block.size() << ") is " << start[static_cast<std::ptrdiff_t>(i)]
                   << ", not " << block[i % block.size()];
        }
    }
    // The block may end in zeros: the sound ends where the block's last non-zero sample does.
    const auto blockLast = std::find_if(block.rbegin(), block.rend(), nonZero).base();
    const std::uint64_t tail = static_cast<std::uint64_t>(block.end() - blockLast);
    if (passes) {
        // In the example two passes give 2 * 4 - 1 = 7. With zero passes the tail is left out, as
        // the unsigned subtraction would wrap round.
        const std::uint64_t expected = *passes * block.size() - (*passes ? tail : 0);
        if (heard != expected) {
            return ::testing::AssertionFailure()
                   << "heard " << heard << " samples, not " << *passes << " passes of "
                   << block.size() << " (" << expected << ")";
        }
    } else if (heard < minimumPasses * block.size()) {
        return ::testing::AssertionFailure()
               << "heard " << heard << " samples, fewer than " << minimumPasses << " passes";
    }
    return ::testing::AssertionSuccess();
}

// Counts the sleeps and not the clock, so the real wait can be longer: a limit of 25 allows three
// sleeps. The last look at the bit catches a block that finished during the final sleep.
bool WaitDone(const WaveHeader& header, int limitMs) {
    for (int waited = 0; waited < limitMs && !header.IsDone(); waited += 10) {
        std::this_thread::sleep_for(10ms);
    }
    return header.IsDone();
}

} // namespace kelvaro::audio::testing
