// SPDX-License-Identifier: GPL-3.0-or-later
// The settings folder and the file type registration, in temporary XDG folders, with the
// desktop's own tools (update-mime-database, desktop-file-validate, gio) where they decide.

#include "shell/DesktopEntry.h"
#include "shell/FileTypes.h"
#include "shell/MimeAppsList.h"
#include "shell/MimeDatabase.h"
#include "shell/RegistryError.h"
#include "shell/SettingsKey.h"
#include "support/TemporaryFolder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

// POSIX leaves the declaration of environ to the program. RunProgram hands it to each child, which
// is how the desktop's tools get the XDG folders that SetUp puts into this process's environment.
extern char** environ;

namespace kelvaro::shell {
namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as an empty string, since the iterator of a
// failed stream is already at its end. A comparison with the expected text then fails without an
// exception.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates the parent folders first, because the configuration and data folders do not exist when a
// test starts. The unnamed stream is destroyed at the end of its statement, so the text is in the
// file before the function returns.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Runs a program with its arguments as they are, its output thrown away; its exit status.
int RunProgram(std::vector<std::string> arguments) {
    // The pointers refer to the characters of the arguments themselves. The vector is taken by
    // value, so they are writable, as argv requires, and stay valid until the program has been
    // spawned.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    // The spawned program finds the end of its arguments by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opens /dev/null as descriptor 1 in the child only. Standard error is left as it is, so a
    // tool's complaints still appear in the test log.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The name in argv[0] is looked up in PATH. A failure comes back as the return value, and pid
    // is meaningful only when that is 0.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The order of the two conditions matters: after a failed spawn pid may still be 0, and
    // waitpid would take that as a wait for any child of the process group.
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    // A program ended by a signal has no exit status. It gives -1, which no real status between 0
    // and 255 can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a program prints on its standard output, run with its arguments as they are.
std::string ProgramOutput(const std::vector<std::string>& arguments) {
    std::string command;
    for (const std::string& argument : arguments) {
        command += " '" + argument + "'";
    }
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            output.append(buffer, got);
        }
        ::pclose(pipe);
    }
    return output;
}

// GoogleTest builds a new fixture for every test, so each one starts with its own root folder and
// with the three XDG variables pointing into it. What one test registers is therefore unknown to
// the next.
class TemporaryFolders : public testing::Test {
protected:
    void SetUp() override {
        // Only the system folder is made here. The configuration and data folders stay absent, so
        // that tests can tell from their existence whether the code has written anything.
        fs::create_directories(system_);
        ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", data_.c_str(), 1);
        ::setenv("XDG_DATA_DIRS", system_.c_str(), 1);
    }

    // Members are initialized in the order of their declaration, and each path below is built from
    // an earlier member. The temporary folder has to stay first, and root_ ahead of the three
    // folders within it.
    const test_support::TemporaryFolder temporary_{"kelvaro-shell"};
    const fs::path root_ = temporary_.path();
    const fs::path config_ = root_ / "config";
    const fs::path data_ = root_ / "data";
    const fs::path system_ = root_ / "system";
};

using Shell = TemporaryFolders;

TEST_F(Shell, SettingsFolderIsCreatedAtCloseAndOpenedLater) {
    EXPECT_EQ(SettingsFolder(), (config_ / "KVR").string());
    // Opening must not create: a missing folder is reported as Missing and is still missing
    // afterwards.
    EXPECT_EQ(OpenSettingsKey(), SettingsKeyOpening::Missing);
    EXPECT_FALSE(fs::exists(config_ / "KVR"));
    CreateSettingsKey();
    EXPECT_TRUE(fs::is_directory(config_ / "KVR"));
    EXPECT_TRUE(fs::is_empty(config_ / "KVR"));
    EXPECT_EQ(OpenSettingsKey(), SettingsKeyOpening::Opened);
    // Creating the folder a second time must accept the one that is already there.
    CreateSettingsKey();
    EXPECT_TRUE(fs::is_directory(config_ / "KVR"));
}

TEST_F(Shell, ALinkToAFolderIsAValidSettingsFolder) {
    fs::create_directories(config_);
    fs::create_directories(root_ / "elsewhere");
    // The target is a folder, so opening follows the link to decide. The link itself must survive,
    // and not be reset or replaced by a folder.
    fs::create_directory_symlink(root_ / "elsewhere", config_ / "KVR");
    EXPECT_EQ(OpenSettingsKey(), SettingsKeyOpening::Opened);
    EXPECT_TRUE(fs::is_symlink(config_ / "KVR"));
}

TEST_F(Shell, AnEntryThatIsNoFolderIsRemovedWithoutFollowingLinks) {
    fs::create_directories(config_);
    std::ofstream(root_ / "precious") << "keep";
    std::ofstream(config_ / "other") << "keep";

    // Three entries that are no folder follow in turn: a plain file, a link to a file and a link
    // to nothing. Each gives Reset, and each is gone afterwards, which makes room for the next.
    std::ofstream(config_ / "KVR") << "not a folder";
    EXPECT_EQ(OpenSettingsKey(), SettingsKeyOpening::Reset);
    // symlink_status looks at the entry itself. With plain exists, a dangling link that was still
    // there would pass for a removed one.
    EXPECT_FALSE(fs::exists(fs::symlink_status(config_ / "KVR")));

    fs::create_symlink(root_ / "precious", config_ / "KVR");
    EXPECT_EQ(OpenSettingsKey(), SettingsKeyOpening::Reset);
    EXPECT_FALSE(fs::exists(fs::symlink_status(config_ / "KVR")));
    // The link was removed and not its target, so the file outside the settings folder keeps its
    // text.
    EXPECT_EQ(ReadText(root_ / "precious"), "keep");

    // A dangling link counts as an entry to remove, although following it finds nothing. It must
    // give Reset and not Missing.
    fs::create_symlink(root_ / "missing", config_ / "KVR");
    EXPECT_EQ(OpenSettingsKey(), SettingsKeyOpening::Reset);
    EXPECT_FALSE(fs::exists(fs::symlink_status(config_ / "KVR")));
    EXPECT_EQ(ReadText(config_ / "other"), "keep");
    EXPECT_STREQ(kSettingsResetMessage, "Error reading Registry values! Using default settings");
}

TEST_F(Shell, FirstStartRegistersBothTypesAndBuildsTheUsersMimeDatabase) {
    EXPECT_FALSE(IsScriptTypeRegistered());
    WriteText(config_ / "mimeapps.list",
              "[Added Associations]\ntext/plain=editor.desktop;\n[Default Applications]\n"
              "image/png=viewer.desktop\napplication/x-kelvaro-script=old.desktop\n");
    RegisterFileTypes("/opt/my apps/kelvaro");

    const std::string package = ReadText(data_ / "mime/packages/kelvaro.xml");
    EXPECT_NE(package.find("<mime-type type=\"application/x-kelvaro-script\">\n"
                           "    <comment>Script</comment>\n"
                           "    <glob pattern=\"*.kvs\" case-sensitive=\"true\"/>"),
              std::string::npos);
    EXPECT_NE(package.find("<mime-type type=\"application/x-kelvaro-preset\">\n"
                           "    <comment>Preset</comment>\n"
                           "    <glob pattern=\"*.kvr\" case-sensitive=\"true\"/>"),
              std::string::npos);
    const std::string entry = ReadText(data_ / "applications/kelvaro.desktop");
    EXPECT_NE(entry.find("\nExec=\"/opt/my apps/kelvaro\" %f\n"), std::string::npos);
    EXPECT_NE(entry.find("\nMimeType=application/x-kelvaro-script;application/x-kelvaro-preset;\n"),
              std::string::npos);
    EXPECT_EQ(ReadText(config_ / "mimeapps.list"),
              "[Added Associations]\ntext/plain=editor.desktop;\n[Default Applications]\n"
              "image/png=viewer.desktop\n"
              "application/x-kelvaro-script=kelvaro.desktop\n"
              "application/x-kelvaro-preset=kelvaro.desktop\n");
    EXPECT_TRUE(fs::exists(data_ / "mime/mime.cache"));
    EXPECT_TRUE(IsScriptTypeRegistered());
}

TEST_F(Shell, LaterStartsWriteNothing) {
    RegisterFileTypes("/usr/bin/kelvaro");
    const auto written = fs::last_write_time(data_ / "applications/kelvaro.desktop");
    fs::remove(config_ / "mimeapps.list");
    RegisterFileTypes("/usr/bin/kelvaro");
    EXPECT_EQ(fs::last_write_time(data_ / "applications/kelvaro.desktop"), written);
    EXPECT_FALSE(fs::exists(config_ / "mimeapps.list"));
}

// With the types known, the user's entry follows the program that started last, unless the
// system has an entry of its own (an installed package), which then wins over the user's old
// one. The rest of the registration stays as it was.
TEST_F(Shell, TheUsersEntryFollowsTheProgramThatStartedLast) {
    const fs::path entry = data_ / "applications/kelvaro.desktop";
    RegisterFileTypes("/home/me/build/kelvaro");
    fs::remove(config_ / "mimeapps.list");
    RegisterFileTypes("/home/me/other build/kelvaro");
    EXPECT_EQ(ReadText(entry), DesktopEntryText("/home/me/other build/kelvaro"));
    EXPECT_FALSE(fs::exists(config_ / "mimeapps.list"));

    // An entry the user changed but that starts this program is kept as it is.
    WriteText(entry, ReadText(entry) + "X-Mine=yes\n");
    RegisterFileTypes("/home/me/other build/kelvaro");
    EXPECT_NE(ReadText(entry).find("X-Mine=yes\n"), std::string::npos);

    WriteText(system_ / "applications/kelvaro.desktop", DesktopEntryText("/usr/bin/kelvaro"));
    RegisterFileTypes("/home/me/other build/kelvaro");
    EXPECT_TRUE(fs::exists(entry)) << "an entry that starts this program is no stale one";
    RegisterFileTypes("/usr/bin/kelvaro");
    EXPECT_FALSE(fs::exists(entry));
    // The installed program is then what the desktop starts; a later start does not undo it.
    RegisterFileTypes("/home/me/build/kelvaro");
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_TRUE(fs::exists(data_ / "mime/packages/kelvaro.xml"));
}

// Only the user's entry that starts another program is removed when the system has one; a path
// that no entry can hold leaves the user's entry for the installed program, and is refused
// where the entry would have to be rewritten for it.
TEST_F(Shell, AStartFromAPathNoEntryCanHoldRewritesNothing) {
    const fs::path entry = data_ / "applications/kelvaro.desktop";
    RegisterFileTypes("/home/me/build/kelvaro");
    EXPECT_THROW(RegisterFileTypes("/home/caf\xe9/kelvaro"), ProgramPathError);
    EXPECT_EQ(ReadText(entry), DesktopEntryText("/home/me/build/kelvaro"));
    WriteText(system_ / "applications/kelvaro.desktop", DesktopEntryText("/usr/bin/kelvaro"));
    RegisterFileTypes("/home/caf\xe9/kelvaro");
    EXPECT_FALSE(fs::exists(entry));
}

// The file manager's view (gio, which reads the shared MIME database as GLib's file managers
// do): both the user's package and the installed one type a name by its lower-case ending
// only, as the program takes no other.
TEST_F(Shell, OnlyLowerCaseEndingsAreOfferedToTheProgram) {
    const fs::path files = root_ / "files";
    struct Case {
        const char* name;
        bool typed;
    };
    const Case cases[] = {
        {"t.kvs", true}, {"T.KVS", false}, {"t.Kvs", false}, {"p.kvr", true}, {"P.KVR", false}};
    for (const Case& c : cases) {
        WriteText(files / c.name, "end\n");
    }
    const auto expectTypes = [&](const char* where) {
        for (const Case& c : cases) {
            const std::string type = ProgramOutput(
                {"gio", "info", "-a", "standard::content-type", (files / c.name).string()});
            EXPECT_EQ(type.find("application/x-kelvaro-") != std::string::npos, c.typed)
                << where << ": " << c.name << " is " << type;
        }
    };
    RegisterFileTypes("/usr/bin/kelvaro");
    expectTypes("the user's package");

    // A package of an earlier version, whose globs took any case, is brought up to date.
    const fs::path package = data_ / "mime/packages/kelvaro.xml";
    std::string earlier = ReadText(package);
    for (std::size_t at; (at = earlier.find(" case-sensitive=\"true\"")) != std::string::npos;) {
        earlier.erase(at, std::strlen(" case-sensitive=\"true\""));
    }
    WriteText(package, earlier);
    ASSERT_EQ(RunProgram({"update-mime-database", (data_ / "mime").string()}), 0);
    RegisterFileTypes("/usr/bin/kelvaro");
    expectTypes("an earlier version's package");

    fs::remove_all(data_);
    WriteText(system_ / "mime/packages/kelvaro.xml",
              ReadText(KELVARO_PACKAGING_DIR "/kelvaro.xml"));
    ASSERT_EQ(RunProgram({"update-mime-database", (system_ / "mime").string()}), 0);
    expectTypes("the installed package");
}

// A mimeapps.list kept elsewhere and linked in place, as dotfile managers do, stays a link; the
// file it points to gets the defaults.
TEST_F(Shell, ALinkedMimeappsListIsWrittenThrough) {
    // The file uses CRLF line ends, and the lines added below must take them over.
    WriteText(root_ / "dotfiles/mimeapps.list",
              "[Default Applications]\r\nimage/png=v.desktop\r\n");
    fs::create_directories(config_);
    fs::create_symlink(root_ / "dotfiles/mimeapps.list", config_ / "mimeapps.list");
    RegisterFileTypes("/usr/bin/kelvaro");
    // Putting a new file in place by renaming it onto this name would replace the link, and the
    // dotfiles copy would miss the change.
    EXPECT_TRUE(fs::is_symlink(config_ / "mimeapps.list"));
    EXPECT_EQ(ReadText(root_ / "dotfiles/mimeapps.list"),
              "[Default Applications]\r\nimage/png=v.desktop\r\n"
              "application/x-kelvaro-script=kelvaro.desktop\r\n"
              "application/x-kelvaro-preset=kelvaro.desktop\r\n");
}

// An installation that left its package file but no database (cmake --install without
// update-mime-database) does not make the type known: the user's registration goes ahead.
TEST_F(Shell, APackageFileWithoutItsDatabaseIsNoRegistration) {
    // KELVARO_PACKAGING_DIR has to be a string literal, as it is joined with the file name at
    // compile time. The package file is the one the project ships, not a copy made for the test.
    WriteText(system_ / "mime/packages/kelvaro.xml",
              ReadText(KELVARO_PACKAGING_DIR "/kelvaro.xml"));
    // The user's folder has a package file too, an empty one, so the mere presence of either file
    // must not count as a registration.
    WriteText(data_ / "mime/packages/kelvaro.xml", "");
    EXPECT_FALSE(IsScriptTypeRegistered());
    RegisterFileTypes("/usr/local/bin/kelvaro");
    EXPECT_TRUE(fs::exists(data_ / "applications/kelvaro.desktop"));
    EXPECT_TRUE(IsScriptTypeRegistered());
}

// A start whose registration failed half-way, at a folder that could not be written, leaves the
// type unknown, so the next start completes it.
TEST_F(Shell, ARegistrationThatFailedIsCompletedAtTheNextStart) {
    // A plain file under the name of the applications folder makes it impossible to write the
    // desktop entry there.
    WriteText(data_ / "applications", "a file where a folder belongs");
    try {
        RegisterFileTypes("/usr/bin/kelvaro");
        // This does not throw, so the handler below runs only for an error of the registration
        // itself. A try block is used because the message is checked as well as the type.
        ADD_FAILURE() << "no error";
    } catch (const RegistryError& error) {
        EXPECT_STREQ(error.what(), "Failed to set data for ''");
    }
    // These three checks fix the order of the steps: the package file comes before the desktop
    // entry, and the defaults and the database after it. The database is what makes the type
    // known, so building it early would keep the next start from finishing the work.
    EXPECT_TRUE(fs::exists(data_ / "mime/packages/kelvaro.xml"));
    EXPECT_FALSE(fs::exists(config_ / "mimeapps.list"));
    EXPECT_FALSE(IsScriptTypeRegistered());

    fs::remove(data_ / "applications");
    RegisterFileTypes("/usr/bin/kelvaro");
    EXPECT_TRUE(fs::exists(data_ / "applications/kelvaro.desktop"));
    EXPECT_NE(ReadText(config_ / "mimeapps.list").find("x-kelvaro-preset=kelvaro.desktop"),
              std::string::npos);
    EXPECT_TRUE(IsScriptTypeRegistered());
}

TEST_F(Shell, WhatCannotBeReadOrBuiltRaisesAndKeepsTheUsersFiles) {
    // A mimeapps.list that cannot be read is not replaced by one made without it.
    fs::create_directories(config_ / "mimeapps.list");
    // A folder stands where the list should be. The file inside it shows that the folder was
    // neither emptied nor replaced.
    WriteText(config_ / "mimeapps.list/keep", "keep");
    EXPECT_THROW(RegisterFileTypes("/usr/bin/kelvaro"), RegistryError);
    EXPECT_EQ(ReadText(config_ / "mimeapps.list/keep"), "keep");
    fs::remove_all(config_ / "mimeapps.list");

    // Nor is a FIFO in its place, which is refused without waiting for a writer.
    ASSERT_EQ(::mkfifo((config_ / "mimeapps.list").c_str(), 0600), 0);
    // The failure before this left the type unregistered, or this call would return early without
    // ever reaching the list.
    EXPECT_THROW(RegisterFileTypes("/usr/bin/kelvaro"), RegistryError);
    EXPECT_TRUE(fs::is_fifo(config_ / "mimeapps.list"));
    fs::remove(config_ / "mimeapps.list");

    // update-mime-database fails: it cannot put its cache in place.
    fs::create_directories(data_ / "mime/mime.cache");
    // A file cannot be renamed onto a folder, so the tool fails at its last step, and its exit
    // status has to be turned into an error.
    EXPECT_THROW(RegisterFileTypes("/usr/bin/kelvaro"), RegistryError);
}

// What counts as registered: a data folder's cache or globs files that map *.kvs to any type.
TEST_F(Shell, TheMimeDatabaseDecidesWhetherTheTypeIsKnown) {
    // The file is given relative to the mime folder of the system data folder, and known is the
    // expected answer when it is the only file there.
    struct Case {
        const char* file;
        const char* text;
        bool known;
    };
    // A line of globs2 is weight:type:glob with optional flags, and a line of globs is type:glob.
    // Without a flag *.KVS also covers .kvs, but with cs, for case-sensitive, it does not. The
    // globs *.kvsx and *.kv are near misses, and the files types and packages are not consulted at
    // all.
    const Case cases[] = {
        {"globs2", "# comment\n50:application/x-other:*.kvs\n", true},
        {"globs2", "50:application/x-kelvaro-script:*.KVS\n", true},
        {"globs2", "50:application/x-kelvaro-script:*.KVS:cs\n", false},
        {"globs2", "50:text/plain:*.kvsx\n50:text/plain:*.kv\n", false},
        {"globs", "application/x-kelvaro-script:*.kvs\n", true},
        {"globs", "# application/x-kelvaro-script:*.kvs\n", false},
        {"types", "application/x-kelvaro-script\n", false},
        {"packages/kelvaro.xml", "<mime-info/>", false},
    };
    for (const Case& c : cases) {
        // The files of the previous case are cleared away, since a leftover globs2 would answer
        // for the next one. The user's data folder does not exist in this test and adds nothing.
        fs::remove_all(system_ / "mime");
        WriteText(system_ / "mime" / c.file, c.text);
        EXPECT_EQ(IsScriptTypeRegistered(), c.known) << c.file << ": " << c.text;
    }
    // A FIFO in place of a file of the database maps nothing, and is not waited on.
    fs::remove_all(system_ / "mime");
    fs::create_directories(system_ / "mime");
    ASSERT_EQ(::mkfifo((system_ / "mime/globs2").c_str(), 0600), 0);
    EXPECT_FALSE(IsScriptTypeRegistered());
}

TEST_F(Shell, TheMimeCacheIsReadAndADamagedOneMapsNothing) {
    const fs::path mime = system_ / "mime";
    WriteText(mime / "packages/kelvaro.xml", ReadText(KELVARO_PACKAGING_DIR "/kelvaro.xml"));
    // The cache keeps suffixes as a tree read from the last character. These globs share branches
    // with .kvs: .vs ends one step earlier, .xkvs goes one step further, and .abs parts from it
    // after the s.
    WriteText(mime / "packages/other.xml",
              "<?xml version=\"1.0\"?>\n<mime-info "
              "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
              "<mime-type type=\"text/x-other\"><glob pattern=\"*.vs\"/><glob pattern=\"*.xkvs\"/>"
              "<glob pattern=\"*.abs\"/></mime-type>\n</mime-info>\n");
    ASSERT_EQ(RunProgram({"update-mime-database", mime.string()}), 0);
    // Without the two text files, only mime.cache can answer the lookups that follow.
    fs::remove(mime / "globs");
    fs::remove(mime / "globs2");
    EXPECT_TRUE(MimeDatabaseMapsSuffix(mime.string(), ".kvs"));
    EXPECT_TRUE(MimeDatabaseMapsSuffix(mime.string(), ".kvr"));
    EXPECT_TRUE(MimeDatabaseMapsSuffix(mime.string(), ".vs"));
    // Read backwards, .bvs follows s and v and then finds no b. The suffix kvs without its dot
    // stops at k, a node inside the tree at which no glob ends. Neither may count as a match.
    EXPECT_FALSE(MimeDatabaseMapsSuffix(mime.string(), ".bvs"));
    EXPECT_FALSE(MimeDatabaseMapsSuffix(mime.string(), "kvs"));

    // Cut short anywhere, or with its offsets garbled, the cache is read within its bytes.
    const std::string cache = ReadText(mime / "mime.cache");
    // The cuts start with an empty file. As 7 and 4 have no common factor, they fall at every
    // position within a four-byte field. The answer is not checked, because a cut behind the
    // needed nodes may still give a match; the point is that the lookup returns.
    for (std::size_t length = 0; length < cache.size(); length += 7) {
        WriteText(mime / "mime.cache", cache.substr(0, length));
        MimeDatabaseMapsSuffix(mime.string(), ".kvs");
    }
    std::string garbled = cache;
    // Four bytes of 0xff make an offset of 0xffffffff, far beyond the end of the file. It must
    // lead to no match and not to a read at that place.
    for (std::size_t i = 16; i < 20; ++i) {
        garbled[i] = '\xff';
    }
    WriteText(mime / "mime.cache", garbled);
    EXPECT_FALSE(MimeDatabaseMapsSuffix(mime.string(), ".kvs"));
}

// The types are S and P here, for short.
TEST(MimeAppsList, DefaultsAreSetInPlaceAndEverythingElseKept) {
    struct Case {
        const char* before;
        const char* after;
    };
    // Only lines of the [Default Applications] group change, and the spaces around the equals sign
    // stay. A missing type goes after the last line of the group that is not blank, in the line
    // ends of the file, and a last line without one is completed first. If the group occurs twice,
    // both are updated: P is replaced in each and S in the second, so nothing is added. S2 is no
    // match for S.
    const Case cases[] = {
        {"", "[Default Applications]\nS=k.desktop\nP=k.desktop\n"},
        {"[Added Associations]\nS=other.desktop;\n",
         "[Added Associations]\nS=other.desktop;\n[Default Applications]\nS=k.desktop\n"
         "P=k.desktop\n"},
        {"[Default Applications]\nS = old.desktop\nimage/png=v.desktop\n",
         "[Default Applications]\nS = k.desktop\nimage/png=v.desktop\nP=k.desktop\n"},
        {"[Default Applications]\r\nS=old.desktop\r\n\r\n[Other]\r\nx=1\r\n",
         "[Default Applications]\r\nS=k.desktop\r\nP=k.desktop\r\n\r\n[Other]\r\nx=1\r\n"},
        {"# mine\n[Default Applications]\n# keep\nimage/png=v.desktop\n\n# next\n[Other]\nS=o\n",
         "# mine\n[Default Applications]\n# keep\nimage/png=v.desktop\nS=k.desktop\nP=k.desktop\n"
         "\n# next\n[Other]\nS=o\n"},
        {"[Default Applications]\nimage/png=v.desktop", "[Default Applications]\n"
                                                        "image/png=v.desktop\nS=k.desktop\n"
                                                        "P=k.desktop\n"},
        {"[Other]\r\nx=1", "[Other]\r\nx=1\r\n[Default Applications]\r\nS=k.desktop\r\n"
                           "P=k.desktop\r\n"},
        {"[Default Applications]\nP=a;\n[Default Applications]\nS=b\nP=c\n",
         "[Default Applications]\nP=k.desktop\n[Default Applications]\nS=k.desktop\nP=k.desktop\n"},
        {"[Default Applications]\nS=\nS2=x\n", "[Default Applications]\nS=k.desktop\nS2=x\n"
                                               "P=k.desktop\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithDefaultApplication(c.before, {"S", "P"}, "k.desktop"), c.after) << c.before;
    }
}

TEST(ExecQuoting, PathsAreQuotedAndEscapedByTheDesktopEntryRules) {
    // Two layers of escaping apply. Quoting puts a backslash before a double quote, backquote,
    // dollar sign or backslash, and the string rules of the entry then double every backslash. The
    // one backslash of /a\b thus becomes two and then four. Tab, line feed and carriage return
    // become \t, \n and \r, while the umlaut needs no quotes.
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/kelvaro", "/usr/bin/kelvaro"},
        {"/opt/Müller/kelvaro", "/opt/Müller/kelvaro"},
        {"/a b/c", "\"/a b/c\""},
        {"/a\"b", "\"/a\\\\\"b\""},
        {"/$x`y", "\"/\\\\$x\\\\`y\""},
        {"/a\\b", "\"/a\\\\\\\\b\""},
        {"/a\tb", "\"/a\\tb\""},
        {"/a\nb\rc", "\"/a\\nb\\rc\""},
    };
    for (const auto& [path, exec] : cases) {
        EXPECT_EQ(QuoteExecProgram(path), exec) << path;
    }
}

TEST_F(Shell, APathThatNoDesktopEntryCanHoldIsRefusedBeforeAnythingIsWritten) {
    // After the empty path come a lone Latin-1 byte, two control characters, an overlong form of
    // the slash, a surrogate, a code point above U+10FFFF and a sequence cut short. The z ends the
    // hexadecimal escape before it, as it is no hexadecimal digit.
    const std::string paths[] = {
        "",
        "/opt/caf\xe9/kelvaro",
        "/a\x01z",
        "/a\x7fz",
        "/a\xc0\xafz",
        "/a\xed\xa0\x80z",
        "/a\xf4\x90\x80\x80z",
        "/a\xe2\x82",
    };
    for (const std::string& path : paths) {
        try {
            RegisterFileTypes(path);
            ADD_FAILURE() << "no error for " << path;
        } catch (const ProgramPathError& error) {
            // The message repeats the path byte for byte, even where it is not valid UTF-8.
            EXPECT_EQ(error.what(), "The file types are not registered: a desktop entry cannot "
                                    "start the program from \"" +
                                        path +
                                        "\". Move it to a folder whose name is UTF-8 text "
                                        "without control characters or \"%\".");
        }
    }
    // SetUp makes neither folder, so their absence proves that the path was checked before the
    // first write.
    EXPECT_FALSE(fs::exists(data_));
    EXPECT_FALSE(fs::exists(config_));
}

// The entry written for a program in a folder with an odd name passes desktop-file-validate,
// and the desktop's launcher (gio) starts exactly that program with the file it is given.
TEST_F(Shell, TheDesktopStartsTheProgramFromAnyExpressiblePath) {
    // Each folder name brings in characters that need care in the entry: spaces, control
    // characters, the backslash, the quoting characters and those with a meaning to a shell.
    const std::string names[] = {"plain",       "two words", "tab\there", "new\nline",
                                 "back\\slash", "q\"u'o`te", "$HOME x",   "Müller (1) ~#;&|<>*?",
                                 "cr\rhere"};
    // The started program records its call in this file. It learns the name from KELVARO_SEEN,
    // which reaches it through gio's environment.
    const fs::path seen = root_ / "seen";
    ::setenv("KELVARO_SEEN", seen.c_str(), 1);
    for (const std::string& name : names) {
        const fs::path program = root_ / name / "kelvaro";
        // The script writes its own path and its arguments to a second file and then renames it.
        // The loop below waits for the final name, so it cannot read a half-written record.
        WriteText(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" >\"$KELVARO_SEEN.new\"\n"
                           "mv \"$KELVARO_SEEN.new\" \"$KELVARO_SEEN\"\n");
        fs::permissions(program, fs::perms::owner_all);
        const fs::path entry = root_ / "kelvaro.desktop";
        WriteText(entry, DesktopEntryText(program.string()));
        EXPECT_EQ(RunProgram({"desktop-file-validate", entry.string()}), 0) << ReadText(entry);

        // The record of the previous name must go first, or the wait would end at once on old
        // text. In the first round there is none, which remove accepts.
        fs::remove(seen);
        ASSERT_EQ(RunProgram({"gio", "launch", entry.string(), "/tmp/a b.kvs"}), 0) << name;
        // The end of gio does not tell whether the program has finished, so the record is awaited
        // for 1000 steps of 10 ms, about ten seconds. If it never comes, ReadText gives an empty
        // string and the check fails.
        for (int wait = 0; wait < 1000 && !fs::exists(seen); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The path and the file each fill one argument, so a space in either must not have split
        // it. The line break in one folder name appears here as it is.
        EXPECT_EQ(ReadText(seen), program.string() + "\n/tmp/a b.kvs\n") << ReadText(entry);
    }
    ::unsetenv("KELVARO_SEEN");
}

// The link target is taken as raw bytes, so a path that is not valid UTF-8 would have to come back
// unchanged as well.
TEST(ProgramFile, IsTheRunningProgramByteForByte) {
    EXPECT_EQ(ProgramFilePath(), fs::read_symlink("/proc/self/exe").string());
}

} // namespace
} // namespace kelvaro::shell
