// SPDX-License-Identifier: GPL-3.0-or-later
// The program's files on real file systems (the temporary folder's, and tmpfs where there is
// one): special files, the longest names, links, killed writes and folders the user may not
// write.

#include "FileTesting.h"
#include "base/FileWriter.h"
#include "signal/Errors.h"
#include "signal/formats/PcmFile.h"
#include "signal/formats/PresetFile.h"
#include "signal/formats/TextFile.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <optional>
#include <sched.h>
#include <sstream>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kelvaro {
namespace {

namespace fs = std::filesystem;

// The file systems to try: the temporary folder's, and tmpfs.
std::vector<fs::path> Roots() {
    std::vector<fs::path> roots{fs::temp_directory_path()};
    if (fs::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0) {
        roots.emplace_back("/dev/shm");
    }
    return roots;
}

class FilesOnDisk : public testing::Test {
protected:
    fs::path NewFolder(const fs::path& root) {
        return folders_.emplace_back("kelvaro-files", root).path();
    }

    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static void Write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static std::vector<std::string> Names(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static SignalStream Stream(std::size_t bytes) { return file_testing::PatternStream(bytes); }

    static std::string Text(const SignalStream& stream) {
        return {stream.Bytes().begin(), stream.Bytes().end()};
    }

    template <typename Failure>
    static std::string MessageOf(const std::function<void()>& action) {
        return file_testing::MessageOf<Failure>(action);
    }

    static Memories Slots() {
        Memories memories;
        for (std::size_t i = 0; i < memories.size(); ++i) {
            memories[i] = {std::to_string(10 + i), "2000",    "4", "-6",
                           static_cast<int>(i),    i % 2 == 1};
        }
        return memories;
    }

    std::deque<test_support::TemporaryFolder> folders_;
};

// A FIFO that nobody writes, a device without end and a folder: each is refused before it is
// read. Should a reader still wait on the FIFO, a writer comes after some seconds, so that the
// test fails rather than hangs.
TEST_F(FilesOnDisk, ReadingRefusesWhatIsNoRegularFile) {
    const fs::path folder = NewFolder(fs::temp_directory_path());
    const std::string fifo = (folder / "fifo.kvr").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::atomic<bool> done = false;
    std::jthread unblock([&] {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
        }
    });
    for (const std::string& path : {fifo, std::string("/dev/zero"), folder.string()}) {
        EXPECT_EQ(MessageOf<InOutError>([&] { LoadPresetFile(path); }), "File access denied")
            << path;
        EXPECT_EQ(MessageOf<InOutError>([&] { OpenTextFile(path); }), "File access denied") << path;
    }
    done = true;
}

// The bytes this process has read so far, by the kernel's count.
std::uint64_t BytesReadByThisProcess() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return 0;
}

TEST_F(FilesOnDisk, APresetIsReadNoFurtherThanItsLines) {
    const fs::path path = NewFolder(fs::temp_directory_path()) / "long.kvr";
    Write(path, FormatPresetFile(Slots()) + "more text that no slot holds\r\n");
    fs::resize_file(path, std::uintmax_t{1} << 30); // a hole of 1 GB, read as NULs
    const std::uint64_t before = BytesReadByThisProcess();
    EXPECT_EQ(LoadPresetFile(path.string()), Slots());
    EXPECT_LT(BytesReadByThisProcess() - before, 65536u);
}

// Names up to the system's limit of 255 bytes, new and replaced, by each writer.
TEST_F(FilesOnDisk, EveryNameTheSystemAcceptsCanBeWritten) {
    for (const fs::path& root : Roots()) {
        const fs::path folder = NewFolder(root);
        for (const std::size_t length : {241u, 250u, 255u}) {
            const fs::path pcm = folder / (std::string(length - 4, 'p') + ".pcm");
            const fs::path preset = folder / (std::string(length - 4, 'k') + ".kvr");
            for (int pass = 0; pass < 2; ++pass) {
                SavePcmFile(pcm.string(), Stream(1000 + static_cast<std::size_t>(pass)));
                SavePresetFile(preset.string(), Slots());
            }
            EXPECT_EQ(Read(pcm), Text(Stream(1001))) << root << " " << length;
            EXPECT_EQ(LoadPresetFile(preset.string()), Slots()) << root << " " << length;
        }
        EXPECT_EQ(Names(folder).size(), 6u) << root;
    }
}

// A writer killed with SIGKILL half-way, in a child process: its file had no name, so the old
// file is all that is left.
TEST_F(FilesOnDisk, AKilledWriteLeavesNothingBehind) {
    for (const fs::path& root : Roots()) {
        const fs::path folder = NewFolder(root);
        const fs::path path = folder / "signal.pcm";
        Write(path, "old content");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const FileWriter writer(path.string());
            const SignalStream stream = Stream(1 << 20);
            writer.WriteAt(0, stream.Bytes());
            ::raise(SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status)) << root;
        EXPECT_EQ(Names(folder), std::vector<std::string>{"signal.pcm"}) << root;
        EXPECT_EQ(Read(path), "old content") << root;
    }
}

// A link is written through as opening its name would: a dangling one gets its target made, in
// the link's folder for a relative text, and stays a link; a loop fails with its reason.
TEST_F(FilesOnDisk, LinksAreWrittenThrough) {
    const fs::path folder = NewFolder(fs::temp_directory_path());
    fs::create_directory(folder / "sub");
    const struct {
        fs::path link;
        fs::path linkText;
        fs::path target;
    } cases[] = {
        {folder / "relative.pcm", "sub/made.pcm", folder / "sub" / "made.pcm"},
        {folder / "absolute.pcm", folder / "absolute-target.pcm", folder / "absolute-target.pcm"},
        {folder / "sub" / "up.pcm", "../up-target.pcm", folder / "up-target.pcm"},
        {folder / "chain.pcm", "relative.pcm", folder / "sub" / "made.pcm"},
    };
    for (const auto& c : cases) {
        fs::create_symlink(c.linkText, c.link);
        SavePcmFile(c.link.string(), Stream(10));
        EXPECT_TRUE(fs::is_symlink(c.link)) << c.link;
        EXPECT_EQ(fs::read_symlink(c.link), c.linkText);
        EXPECT_EQ(Read(c.target), Text(Stream(10))) << c.link;
    }
    const fs::path preset = folder / "preset.kvr";
    fs::create_symlink("preset-target.kvr", preset);
    SavePresetFile(preset.string(), Slots());
    EXPECT_TRUE(fs::is_symlink(preset));
    EXPECT_EQ(LoadPresetFile((folder / "preset-target.kvr").string()), Slots());

    const fs::path loop = folder / "loop.pcm";
    fs::create_symlink("loop-back.pcm", loop);
    fs::create_symlink("loop.pcm", folder / "loop-back.pcm");
    EXPECT_EQ(MessageOf<FileCreateError>([&] { SavePcmFile(loop.string(), Stream(10)); }),
              "Cannot create file " + loop.string() + ": Too many levels of symbolic links");
    EXPECT_EQ(MessageOf<InOutError>([&] { SavePresetFile(loop.string(), Slots()); }),
              "Invalid filename");
    EXPECT_TRUE(fs::is_symlink(loop));
    EXPECT_EQ(Names(folder),
              (std::vector<std::string>{"absolute-target.pcm", "absolute.pcm", "chain.pcm",
                                        "loop-back.pcm", "loop.pcm", "preset-target.kvr",
                                        "preset.kvr", "relative.pcm", "sub", "up-target.pcm"}));
}

// In a folder the user may not write, a writable file is rewritten in place (the same file,
// cut to its new length) and a new one still cannot be made. The superuser writes every folder,
// so the child that writes drops to an ordinary user first.
TEST_F(FilesOnDisk, AFolderTheUserMayNotWriteIsWrittenInPlace) {
    for (const fs::path& root : Roots()) {
        const fs::path folder = NewFolder(root);
        const fs::path pcm = folder / "signal.pcm";
        const fs::path preset = folder / "four.kvr";
        Write(pcm, std::string(5000, 'x'));
        Write(preset, std::string(5000, 'x'));
        fs::permissions(pcm, fs::perms::all & ~fs::perms::others_exec & ~fs::perms::group_exec &
                                 ~fs::perms::owner_exec);
        fs::permissions(preset, fs::status(pcm).permissions());
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        struct stat before {};
        ASSERT_EQ(::stat(pcm.c_str(), &before), 0);

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                ::_exit(10);
            }
            if (::access(folder.c_str(), X_OK) != 0) {
                ::_exit(12); // a temporary folder that only its owner may enter
            }
            SavePcmFile(pcm.string(), Stream(100));
            SavePresetFile(preset.string(), Slots());
            const std::string refused =
                MessageOf<FileCreateError>([&] { SavePcmFile((folder / "new.pcm").string(), {}); });
            ::_exit(refused == "Cannot create file " + (folder / "new.pcm").string() ? 0 : 11);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << root;
        if (WEXITSTATUS(status) == 12) {
            std::cout << root << " cannot be entered by an ordinary user: not tried\n";
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(status), 0) << root << ": 10 no ordinary user, 11 new file made";
        struct stat after {};
        ASSERT_EQ(::stat(pcm.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << root;
        EXPECT_EQ(Read(pcm), Text(Stream(100))) << root;
        EXPECT_EQ(LoadPresetFile(preset.string()), Slots()) << root;
        EXPECT_EQ(Names(folder), (std::vector<std::string>{"four.kvr", "signal.pcm"})) << root;
    }
}

// A line too long for the program's files, followed by 2 GB of NUL bytes (a hole, which costs
// no disk): preset and script alike stop at the bound, without reading the rest.
TEST_F(FilesOnDisk, AnOverlongLineIsRefusedWithoutReadingItToItsEnd) {
    const fs::path folder = NewFolder(fs::temp_directory_path());
    const std::string four = "1\r\n2\r\n3\r\n4\r\n";
    const struct {
        std::string head;
        std::size_t linesBeforeTheLongOne;
    } cases[] = {{"", 0}, {std::string(kLongestTextLine + 1, '7'), 0}, {four, 4}, {four + "0 ", 4}};
    for (const auto& [head, linesBefore] : cases) {
        const fs::path path = folder / "long.kvr";
        Write(path, head);
        fs::resize_file(path, std::uintmax_t{2} << 30);
        std::uint64_t before = BytesReadByThisProcess();
        EXPECT_EQ(MessageOf<InOutError>([&] { LoadPresetFile(path.string()); }),
                  "Invalid numeric input")
            << head.size();
        EXPECT_LT(BytesReadByThisProcess() - before, 65536u) << head.size();

        before = BytesReadByThisProcess();
        TextReader script = OpenTextFile(path.string());
        for (std::size_t line = 0; line < linesBefore; ++line) {
            EXPECT_TRUE(script.ReadLine().has_value());
        }
        EXPECT_EQ(script.ReadLine(), std::nullopt) << head.size();
        EXPECT_LT(BytesReadByThisProcess() - before, 65536u) << head.size();
    }
}

// The highest resident memory of this process so far, in kB.
std::uint64_t PeakMemoryKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        std::uint64_t value = 0;
        if (key == "VmHWM:" && status >> value) {
            return value;
        }
    }
    return 0;
}

// A file of many short lines, read to its end in a child process (whose peak starts where its
// memory is at the fork): the reader holds a chunk and a line, never what it has read.
TEST_F(FilesOnDisk, ReadingAFileToItsEndHoldsNoMoreThanALine) {
    const fs::path path = NewFolder(fs::temp_directory_path()) / "lines.kvs";
    constexpr std::size_t kLines = 4 << 20;
    {
        std::ofstream out(path, std::ios::binary);
        const std::string chunk = [] {
            std::string lines;
            for (int i = 0; i < 1024; ++i) {
                lines += "delay 0\r\n";
            }
            return lines;
        }();
        for (std::size_t i = 0; i < kLines / 1024; ++i) {
            out << chunk;
        }
    }
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::uint64_t before = PeakMemoryKb();
        TextReader reader = OpenTextFile(path.string());
        std::uint64_t lines = 0;
        while (!reader.AtEnd() && reader.ReadLine() == "delay 0") {
            ++lines;
        }
        const std::uint64_t result[] = {lines, PeakMemoryKb() - before};
        ::_exit(::write(report[1], result, sizeof result) == sizeof result ? 0 : 1);
    }
    ::close(report[1]);
    std::uint64_t result[2] = {};
    EXPECT_EQ(::read(report[0], result, sizeof result), static_cast<ssize_t>(sizeof result));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(result[0], kLines);
    EXPECT_LT(result[1], 4096u) << "kB more at the peak, for a file of "
                                << fs::file_size(path) / 1000000 << " MB";
}

// The start time of the process `pid` as its temporary names record it: field 22 of its stat.
std::string StartTimeOf(pid_t pid) {
    std::string stat;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), stat);
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string field;
    for (int number = 3; number <= 22; ++number) {
        fields >> field;
    }
    return field;
}

// The leftovers of processes that have ended go with the next write into their folder; those of
// a process at work stay, whether its id says so or its lock (a writer whose ids this process
// cannot see).
TEST_F(FilesOnDisk, TheNextWriteRemovesTheLeftoversOfEndedProcessesOnly) {
    const fs::path folder = NewFolder(fs::temp_directory_path());
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) {
        ::_exit(0);
    }
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const pid_t running = ::fork();
    ASSERT_GE(running, 0);
    if (running == 0) {
        ::pause();
        ::_exit(0);
    }
    const struct Ended {
        pid_t pid;
        ~Ended() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } endsWithTheTest{running};
    const std::string start = StartTimeOf(running);
    ASSERT_FALSE(start.empty());
    const auto name = [](pid_t pid, const std::string& startTime, int count) {
        return ".kelvaro-" + std::to_string(pid) + "-" + startTime + "-" + std::to_string(count) +
               ".tmp";
    };
    const std::string removed[] = {name(ended, "12345", 0),
                                   name(running, std::to_string(std::stoull(start) + 1), 0)};
    const std::string kept[] = {name(running, start, 3), name(ended, "12345", 1),
                                ".kelvaro-notes.tmp", ".kelvaro-1-2.tmp"};
    for (const std::string& leftover : removed) {
        Write(folder / leftover, "leftover");
    }
    for (const std::string& other : kept) {
        Write(folder / other, "kept");
    }
    const int held = ::open((folder / kept[1]).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    SavePcmFile((folder / "signal.pcm").string(), Stream(10));
    ::close(held);
    std::vector<std::string> expected(std::begin(kept), std::end(kept));
    expected.emplace_back("signal.pcm");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(folder), expected);
}

// A writer killed between naming its file and the rename, made to name it from the start: in a
// mount namespace of its own with /proc hidden, where the system makes no unnamed files. What it
// leaves names it, and the next write into the folder removes it.
TEST_F(FilesOnDisk, WhatAKilledWriterLeftIsRemovedByTheNextWrite) {
    const fs::path folder = NewFolder(fs::temp_directory_path());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
            ::_exit(12);
        }
        const FileWriter writer((folder / "signal.pcm").string());
        writer.WriteAt(0, Stream(1000).Bytes());
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 12) {
        GTEST_SKIP() << "no mount namespace of its own for the writer";
    }
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<std::string> left = Names(folder);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with(".kelvaro-" + std::to_string(child) + "-")) << left[0];

    SavePresetFile((folder / "four.kvr").string(), Slots());
    EXPECT_EQ(Names(folder), std::vector<std::string>{"four.kvr"});
}

// As the superuser, another user's file keeps its owner, group and mode, and so stays readable
// to that user; its other hard links keep the old content, as the new file takes one name only.
TEST_F(FilesOnDisk, AReplacedFileKeepsItsOwnerGroupAndMode) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only the superuser may give a file to another user";
    }
    for (const fs::path& root : Roots()) {
        const fs::path folder = NewFolder(root);
        fs::permissions(folder, fs::perms::others_exec | fs::perms::group_exec,
                        fs::perm_options::add);
        const fs::path pcm = folder / "signal.pcm";
        const fs::path preset = folder / "four.kvr";
        for (const auto& [path, mode] : {std::pair{pcm, 0640}, std::pair{preset, 02604}}) {
            Write(path, "old content");
            ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
            ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(mode)), 0);
        }
        fs::create_hard_link(pcm, folder / "other-name.pcm");
        SavePcmFile(pcm.string(), Stream(100));
        SavePresetFile(preset.string(), Slots());
        for (const auto& [path, mode] : {std::pair{pcm, 0640}, std::pair{preset, 02604}}) {
            struct stat info {};
            ASSERT_EQ(::stat(path.c_str(), &info), 0);
            EXPECT_EQ(info.st_uid, 65534u) << path;
            EXPECT_EQ(info.st_gid, 65534u) << path;
            EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(mode)) << path;
        }
        EXPECT_EQ(Read(folder / "other-name.pcm"), "old content") << root;

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(10);
            }
            if (::access(folder.c_str(), X_OK) != 0) {
                ::_exit(12); // a temporary folder that only its owner may enter
            }
            const bool reads =
                Read(pcm) == Text(Stream(100)) && LoadPresetFile(preset.string()) == Slots();
            ::_exit(reads ? 0 : 11);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << root;
        if (WEXITSTATUS(status) == 12) {
            std::cout << root << " cannot be entered by an ordinary user: not read back\n";
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(status), 0) << root << ": 10 no ordinary user, 11 not readable";
    }
}

} // namespace
} // namespace kelvaro
