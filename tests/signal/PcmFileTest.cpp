// SPDX-License-Identifier: GPL-3.0-or-later
#include "signal/formats/PcmFile.h"

#include "FileTesting.h"
#include "base/FileWriter.h"
#include "signal/Errors.h"
#include "support/TemporaryFolder.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kelvaro {
namespace {

namespace fs = std::filesystem;

// Saves streams into a temporary folder and then inspects the disk: the content, the mode bits,
// links and the names left in the folder. Most tests go through SavePcmFile, while the last drives
// FileWriter directly. The usual course is to put down known old content, save over it or make the
// save fail, and read the path again. Googletest builds a new fixture object for each test, so the
// folder isn't shared between them.
class PcmFile : public testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    // A file that can't be opened reads as an empty vector, the same as an empty file.
    static std::vector<std::uint8_t> Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The unnamed stream is destroyed at the end of the statement, so the 11 bytes are flushed and
    // the file is closed before the caller goes on.
    static void WriteOld(const std::string& path) {
        std::ofstream(path, std::ios::binary) << "old content";
    }

    // Only the named files are in the folder: no temporary file was left behind.
    void ExpectFolderHolds(std::vector<std::string> names) const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            found.push_back(entry.path().filename().string());
        }
        // Directory iteration has no defined order, so both lists are sorted before they are
        // compared.
        std::sort(found.begin(), found.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(found, names);
    }

    static SignalStream Stream(std::size_t bytes) { return file_testing::PatternStream(bytes); }

    const test_support::TemporaryFolder temporary_{"kelvaro-pcm"};
    // Must be declared after temporary_, since members are initialised in declaration order and
    // this one reads its path.
    const fs::path folder_ = temporary_.path();
};

TEST_F(PcmFile, WritesExactlyTheStreamAndReplacesAnExistingFile) {
    const std::string path = PathOf("signal.pcm");
    WriteOld(path);
    ::chmod(path.c_str(), 0640);
    const SignalStream stream = Stream(88200);
    SavePcmFile(path, stream);
    EXPECT_EQ(Read(path), std::vector<std::uint8_t>(stream.Bytes().begin(), stream.Bytes().end()));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits. Under the common umask 022 a new file would get 0644, so
    // 0640 shows that the old file's mode was carried over.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    ExpectFolderHolds({"signal.pcm"});

    // An empty stream must still replace the content, leaving a file of zero bytes.
    SavePcmFile(path, SignalStream());
    EXPECT_EQ(fs::file_size(path), 0u);
    ExpectFolderHolds({"signal.pcm"});
}

// Renaming a new file onto the link's own name would turn the link into a plain file. The old
// content has 11 bytes, so a size of 10 shows that the target was rewritten.
TEST_F(PcmFile, ALinkIsWrittenThroughAndStays) {
    const std::string target = PathOf("target.pcm");
    WriteOld(target);
    fs::create_symlink(target, PathOf("link.pcm"));
    SavePcmFile(PathOf("link.pcm"), Stream(10));
    EXPECT_TRUE(fs::is_symlink(PathOf("link.pcm")));
    EXPECT_EQ(fs::file_size(target), 10u);
    ExpectFolderHolds({"target.pcm", "link.pcm"});
}

TEST_F(PcmFile, ANewFileTakesTheUmask) {
    // The umask belongs to the whole process, so it is put back straight after the save. A new
    // file asks for 0666, and 022 takes that to 0644; a temporary file left at mkstemp's 0600
    // would fail here.
    const mode_t old = ::umask(022);
    SavePcmFile(PathOf("new.pcm"), Stream(10));
    ::umask(old);
    struct stat info {};
    ASSERT_EQ(::stat(PathOf("new.pcm").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(PcmFile, ReportsAFileThatCannotBeCreated) {
    const std::string readOnly = PathOf("readonly.pcm");
    WriteOld(readOnly);
    ::chmod(readOnly.c_str(), 0444);
    fs::create_directory(PathOf("folder"));
    // The read-only file matters because a rename needs write permission on the folder alone: the
    // saver has to refuse the file itself. The others are a missing parent, a folder, a place
    // where no file can be made, and an empty path.
    for (const std::string& path : {PathOf("missing/signal.pcm"), readOnly, PathOf("folder"),
                                    std::string("/proc/kelvaro.pcm"), std::string("")}) {
        try {
            SavePcmFile(path, Stream(100));
            ADD_FAILURE() << "no error for " << path;
        } catch (const FileCreateError& error) {
            EXPECT_EQ(error.what(), "Cannot create file " + path);
        }
    }
    EXPECT_EQ(Read(readOnly),
              (std::vector<std::uint8_t>{'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't'}));
    ExpectFolderHolds({"readonly.pcm", "folder"});
}

// A full disk, made by a file size limit in a child process: writing fails part-way.
TEST_F(PcmFile, AFullDiskLeavesTheOldFileAsItWas) {
    const std::string path = PathOf("signal.pcm");
    WriteOld(path);
    // The lowered limit can't be raised again without privilege, so it is set in a child that
    // exits afterwards.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal kills the process; when it is ignored, the write returns an error
        // instead.
        std::signal(SIGXFSZ, SIG_IGN);
        // 4096 of the 88200 bytes fit, so the failure comes after some data could be written.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The outcome travels in the exit status, because a test failure recorded in the child
        // wouldn't reach the parent. _exit also skips destructors and exit handlers, which belong
        // to the parent's run.
        try {
            SavePcmFile(path, Stream(88200));
        } catch (const StreamWriteError& error) {
            ::_exit(std::string(error.what()) == "Stream write error" ? 0 : 2);
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // False if a signal ended the child; WEXITSTATUS has a meaning only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error, 2: wrong message, 3: wrong error";
    EXPECT_EQ(Read(path).size(), std::string("old content").size());
    ExpectFolderHolds({"signal.pcm"});
}

// Pieces written out of order from several threads make the file, which replaces the old one
// only on Commit; a writer dropped uncommitted leaves the old file and nothing else.
TEST_F(PcmFile, AWriterPutsItsPiecesInPlaceOnCommit) {
    const std::string path = PathOf("pieces.raw");
    const SignalStream stream = Stream(100000);
    const auto bytes = stream.Bytes();
    WriteOld(path);
    {
        // The inner block destroys this writer without a Commit before the folder is checked.
        const FileWriter dropped(path);
        dropped.WriteAt(0, bytes);
    }
    EXPECT_EQ(Read(path),
              std::vector<std::uint8_t>({'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't'}));
    ExpectFolderHolds({"pieces.raw"});

    FileWriter writer(path);
    std::vector<std::jthread> threads;
    for (std::size_t part = 0; part < 4; ++part) {
        // part is captured by value because the loop changes it while the threads run. Each thread
        // owns 25000 bytes and walks backwards through them: part 0 writes at 24000, 23000 and so
        // on down to 0, so no two writes overlap.
        threads.emplace_back([&, part] {
            for (std::size_t first = 25000 * (part + 1); first > 25000 * part;) {
                first -= 1000;
                writer.WriteAt(first, bytes.subspan(first, 1000));
            }
        });
    }
    // Destroying a jthread joins it, so all pieces are written before Commit; the order of these
    // two lines matters.
    threads.clear();
    writer.Commit();
    EXPECT_EQ(Read(path), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    ExpectFolderHolds({"pieces.raw"});
}

} // namespace
} // namespace kelvaro
