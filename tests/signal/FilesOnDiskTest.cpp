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
        EXPECT_EQ(MessageOf<InOutError>([&] { ReadFileBytes(path); }), "File access denied")
            << path;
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

} // namespace
} // namespace kelvaro
