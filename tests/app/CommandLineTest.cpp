// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: which argument is a script or a preset file, and what the start-up does with
// none, one or more arguments, run through the whole program on the offscreen platform.
#include "app/CommandLine.h"

#include "UiTesting.h"
#include "app/CommandLineStep.h"
#include "app/Startup.h"
#include "signal/formats/PresetFile.h"
#include "ui/Application.h"
#include "ui/Unit1.h"
#include "ui/Unit4.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <array>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>

namespace kelvaro::app {
namespace {

using ui::Generator;
using ui::testing::BoxAnswerer;
using ui::testing::MainWindowWatch;

// Checks how the words of a command line are sorted into help, version, script and preset
// requests, and what each does to a whole run of the program. The sorting cases call the functions
// directly; the others give RunProgram a step that calls HandleCommandLine, then judge the exit
// code, the boxes BoxAnswerer collected and the windows seen. Each case has a temporary folder of
// its own that also serves as XDG_CONFIG_HOME, so a settings folder found there tells that the
// close handler ran. Where the program runs on into its loop, the step must queue a timer that
// closes Generator.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps gtest from running the case's body, which would otherwise
        // write to paths without a folder.
        ASSERT_TRUE(folder.isValid());
        // Ends a program that a broken case would leave running, with a code no case expects.
        watchdog.setInterval(15000);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        // Started once for the case, so the 15 seconds are shared by all the programs that a case
        // with several RunProgram calls runs in turn.
        watchdog.start();
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Path("config")));
    }
    // Runs even after a failed ASSERT in the body, so the changed environment does not reach the
    // next test of this process.
    void TearDown() override { qputenv("XDG_CONFIG_HOME", savedConfig); }

    // Only builds the name and creates nothing, so it also serves for files that must be missing.
    // The name passes through a QString as UTF-8; for other bytes, use the path that Write
    // returns.
    std::string Path(const std::string& name) const {
        return folder.filePath(QString::fromStdString(name)).toStdString();
    }
    // Written through the name's bytes, so that a name that is no UTF-8 is kept as it is.
    std::string Write(const std::string& name, const QByteArray& bytes) const {
        const std::string path = folder.path().toStdString() + "/" + name;
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before its path is handed out. Binary mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
        return path;
    }
    // Takes the stream's position as the length of its text, so it must be called right after the
    // writing, with the position still at the end: after a 66-byte message ftell gives 66, and the
    // rewind lets those bytes be read back.
    static std::string Contents(std::FILE* file) {
        std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
        std::rewind(file);
        text.resize(std::fread(text.data(), 1, text.size(), file));
        return text;
    }
    // The program's close handler makes the settings folder; the command line's ending paths
    // must not run it.
    bool CloseHandlerRan() const {
        return QFileInfo::exists(QString::fromStdString(Path("config/KVR")));
    }

    QTemporaryDir folder;
    QByteArray savedConfig;
    QTimer watchdog;
};

TEST_F(CommandLine, ArgumentsAreTheWordsAfterTheProgramTakenWhole) {
    const std::string longWord(4000, 'a');
    const std::array<const char*, 4> argv = {"/usr/bin/kelvaro", "my presets/a b.kvr",
                                             longWord.c_str(), nullptr};
    EXPECT_EQ(ProgramArguments(3, argv.data()),
              (std::vector<std::string>{"my presets/a b.kvr", longWord}));
    // The same array with a count of 1: the words behind the count must not be read, even though
    // they are there.
    EXPECT_TRUE(ProgramArguments(1, argv.data()).empty());
}

TEST_F(CommandLine, ScriptAndPresetAreExistingFilesByTheirLastThreeCharacters) {
    Write("run.kvs", "end\r\n");
    // No dot is needed: "kvs" is nothing but the three characters and "scriptkvs" ends in them.
    // LOUD.KVS fails by its case, and run.kvs.txt because it ends in "txt".
    Write("kvs", "");
    Write("scriptkvs", "");
    Write("LOUD.KVS", "");
    Write("set.kvr", "");
    Write("with blanks.kvr", "");
    Write("run.kvs.txt", "");
    // Folders with the right endings, to show that the name alone is not enough.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.kvs")));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.kvr")));
    // Longer than any fixed buffer of a path, so a path cut short would name nothing.
    std::string deep = folder.path().toStdString();
    // Each level adds a slash and forty equal letters, so twelve levels add 492 characters to the
    // folder's own path, while each single name stays short enough for the file system.
    for (int level = 0; level < 12; ++level) {
        deep += "/" + std::string(40, static_cast<char>('a' + level));
    }
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(deep)));
    const std::string deepPreset = deep + "/deep.kvr";
    // Opening for writing creates the empty file, and the unnamed QFile closes it at once.
    QFile(QString::fromStdString(deepPreset)).open(QIODevice::WriteOnly);

    struct Case {
        std::string path;
        bool script, preset;
    };
    // The last entry cuts the deep path to 255 characters. As the folders alone add 492, the cut
    // always falls before "/deep.kvr", whatever the length of the temporary folder's path.
    const std::vector<Case> cases = {
        {Path("run.kvs"), true, false},
        {Path("kvs"), true, false},
        {Path("scriptkvs"), true, false},
        {Path("LOUD.KVS"), false, false},
        {Path("set.kvr"), false, true},
        {Path("with blanks.kvr"), false, true},
        {Path("run.kvs.txt"), false, false},
        {Path("missing.kvs"), false, false},
        {Path("missing.kvr"), false, false},
        {Path("folder.kvs"), false, false},
        {Path("folder.kvr"), false, false},
        {deepPreset, false, true},
        {deepPreset.substr(0, 255), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsScriptFile(c.path), c.script) << c.path;
        EXPECT_EQ(IsPresetFile(c.path), c.preset) << c.path;
    }
}

// Asked for alone, help and version are answered before any window; as part of more words, or
// as a file's name with a folder, they are for the windows.
TEST_F(CommandLine, HelpAndVersionAreTheOnlyArgument) {
    struct Case {
        std::vector<std::string> arguments;
        InformationRequest request;
    };
    const Case cases[] = {
        {{"--help"}, InformationRequest::Help},          {{"-h"}, InformationRequest::Help},
        {{"--version"}, InformationRequest::Version},    {{}, InformationRequest::None},
        {{"--help", "x.kvs"}, InformationRequest::None}, {{"./-h"}, InformationRequest::None},
        {{"--HELP"}, InformationRequest::None},          {{"--versions"}, InformationRequest::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InformationRequestOf(c.arguments), c.request)
            << ::testing::PrintToString(c.arguments);
    }
}

// A failed write is found even where the text fits the stream's buffer.
TEST_F(CommandLine, InformationIsPrintedOrItsWriteFailureReported) {
    for (const InformationRequest request :
         {InformationRequest::Help, InformationRequest::Version}) {
        // Temporary files are open for reading as well as writing, so Contents can read back what
        // was printed.
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        ASSERT_TRUE(out != nullptr && err != nullptr);
        EXPECT_EQ(PrintInformation(request, out, err), 0);
        EXPECT_EQ(std::ftell(err), 0);
        const std::string text = Contents(out);
        EXPECT_TRUE(text.starts_with(request == InformationRequest::Help ? "Usage: kelvaro "
                                                                         : "kelvaro 2."))
            << text;

        // Opening /dev/full succeeds and writing to it fails for want of space. The short text may
        // wait in the stream's buffer, so the failure shows only if PrintInformation flushes
        // before it returns.
        std::FILE* full = std::fopen("/dev/full", "w");
        ASSERT_NE(full, nullptr);
        EXPECT_EQ(PrintInformation(request, full, err), 1);
        std::fclose(full);
        EXPECT_EQ(Contents(err),
                  "kelvaro: cannot write to standard output: No space left on device\n");
        std::fclose(out);
        std::fclose(err);
    }
}

TEST_F(CommandLine, MoreThanOneArgumentShowsParameterErrorThenEndsWithoutTheCloseHandler) {
    BoxAnswerer answerer;
    // A valid preset, so that the box can only come from the number of arguments and not from the
    // file's content.
    const std::string preset = Write("set.kvr", QByteArray::fromStdString(FormatPresetFile({})));
    ::testing::internal::CaptureStderr();
    // The step queues no close: a program that ran on would be ended by the watchdog with 2
    // instead of 0.
    const int code = RunProgram([&] { HandleCommandLine({preset, preset}); });
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(errors.starts_with("kelvaro: Parameter error")) << errors;
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    EXPECT_EQ(answerer.Boxes()[0].title, QStringLiteral("Kelvaro"));
    EXPECT_EQ(answerer.Boxes()[0].text, QStringLiteral("Parameter error"));
    EXPECT_EQ(answerer.Boxes()[0].buttons, QStringList({"OK"}));
    EXPECT_FALSE(CloseHandlerRan());
}

TEST_F(CommandLine, PresetFillsTheSlotsAndTheProgramRunsOnWithItsInitialControls) {
    Memories memories;
    for (std::size_t slot = 0; slot < 4; ++slot) {
        // The first text runs from "200" to "203", so slots loaded in the wrong order do not
        // compare equal.
        memories[slot] = {std::to_string(200 + slot), "5000", "7", "-12", 2, false};
    }
    const std::string preset =
        Write("my set.kvr", QByteArray::fromStdString(FormatPresetFile(memories)));
    Memories loaded;
    QString start;
    const int code = RunProgram([&] {
        HandleCommandLine({preset});
        // Fires once the loop runs, after the preset was handled. The values are copied out here
        // because the windows are gone when RunProgram returns.
        QTimer::singleShot(0, [&] {
            loaded = Generator->Memories;
            start = Generator->fInit->text();
            Generator->close();
        });
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(loaded, memories);
    // None of the four slots holds "100", so this shows that loading fills the slots without
    // touching the edit.
    EXPECT_EQ(start, QStringLiteral("100"));
    EXPECT_TRUE(CloseHandlerRan());
}

TEST_F(CommandLine, ScriptRunsWithItsWindowThenTheProgramEndsWithoutTheCloseHandler) {
    const std::string script = Write("short.kvs", "tone 440 1 0 0\r\nend\r\n");
    bool scriptWindowSeen = false;
    bool mainWindowSeenDuringScript = false;
    QTimer watch;
    // Looks every 5 ms from inside the program's own loops, as both windows are gone afterwards.
    // ScriptPopup is null until start-up creates it, and a sighting, once noted, is kept.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ui::ScriptPopup != nullptr && ui::ScriptPopup->isVisible()) {
            scriptWindowSeen = true;
            mainWindowSeenDuringScript = mainWindowSeenDuringScript || Generator->isVisible();
        }
    });
    watch.start(5);
    const int code = RunProgram([&] { HandleCommandLine({script}); });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(scriptWindowSeen);
    EXPECT_FALSE(mainWindowSeenDuringScript);
    EXPECT_FALSE(CloseHandlerRan());
}

// An error from the preset file or the script ends the program with status 1 before its main
// window is shown.
TEST_F(CommandLine, ErrorOfThePresetOrTheScriptIsAnApplicationErrorWithStatusOne) {
    const std::string badPreset = Write("bad.kvr", "100\r\n10000\r\n3\r\n0\r\nsine\r\n-1\r\n");
    std::string presetError;
    // The expected text is taken from LoadPresetFile itself, so the case checks that the message
    // reaches the box whole, not how it is worded.
    try {
        LoadPresetFile(badPreset);
    } catch (const std::exception& error) {
        presetError = error.what();
    }
    ASSERT_FALSE(presetError.empty());
    const std::string badScript = Write("bad.kvs", "tone 440 1 0 x1\r\n");
    // An 8-bit byte and a NUL byte in the word, both named in full.
    using namespace std::string_literals;
    // The s suffix gives the literal its full length; as a plain C string it would end at the NUL
    // byte.
    const std::string byteScript =
        Write("bytes.kvs", QByteArray::fromStdString("tone 440 1 0 \xE9\0x\r\n"s));

    struct Case {
        std::string path, message;
    };
    // The byte E9 is shown as the character U+00E9, which is C3 A9 in UTF-8, so the three bytes E9
    // 00 78 of the word become four in the expected message.
    for (const Case& c :
         {Case{badPreset, presetError}, Case{badScript, "'x1' is not a valid integer value"},
          Case{byteScript, "'\xC3\xA9\0x' is not a valid integer value"s}}) {
        BoxAnswerer answerer;
        MainWindowWatch mainWindow;
        EXPECT_EQ(RunProgram([&] { HandleCommandLine({c.path}); }), 1) << c.path;
        ASSERT_EQ(answerer.Boxes().size(), 1u) << c.path;
        EXPECT_EQ(answerer.Boxes()[0].title, QStringLiteral("Application Error"));
        EXPECT_EQ(answerer.Boxes()[0].text, QString::fromStdString(c.message));
        EXPECT_FALSE(mainWindow.SeenShown()) << c.path;
    }
}

// The name's bytes reach the file functions as the system gave them, whatever their encoding:
// these names have no UTF-8 reading, so a round trip through a text would name another file.
TEST_F(CommandLine, NamesThatAreNoUtf8OpenTheirFiles) {
    Memories memories;
    memories[0] = {"321", "4321", "2", "-6", 1, true};
    // E9 opens a three-byte sequence in UTF-8, which the dot after it breaks, and FF occurs in no
    // UTF-8 text.
    for (const std::string& name : {std::string("caf\xe9.kvr"), std::string("\xff.kvr")}) {
        const std::string preset =
            Write(name, QByteArray::fromStdString(FormatPresetFile(memories)));
        BoxAnswerer answerer;
        Memories loaded;
        const int code = RunProgram([&] {
            HandleCommandLine({preset});
            QTimer::singleShot(0, [&] {
                loaded = Generator->Memories;
                Generator->close();
            });
        });
        EXPECT_EQ(code, 0) << name;
        // An argument that names no file is ignored with code 0 and no box, so only the loaded
        // slots prove that the file was opened.
        EXPECT_EQ(loaded, memories) << name;
        EXPECT_TRUE(answerer.Boxes().empty()) << name;
    }
    for (const std::string& name : {std::string("caf\xe9.kvs"), std::string("\xff\xfe.kvs")}) {
        const std::string script = Write(name, "end\r\n");
        BoxAnswerer answerer;
        // Nothing closes the window here, so a script that was not recognised would run into the
        // watchdog's code 2.
        EXPECT_EQ(RunProgram([&] { HandleCommandLine({script}); }), 0) << name;
        EXPECT_TRUE(answerer.Boxes().empty()) << name;
    }
}

TEST_F(CommandLine, ArgumentThatIsNeitherIsIgnoredSilently) {
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.kvr")));
    for (const std::string& path : {Path("missing.kvs"), Path("folder.kvr")}) {
        BoxAnswerer answerer;
        bool running = false;
        const int code = RunProgram([&] {
            HandleCommandLine({path});
            QTimer::singleShot(0, [&] {
                // Asked from inside the loop, since the main window is still hidden while the step
                // itself runs.
                running = Generator->isVisible();
                Generator->close();
            });
        });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(running) << path;
        EXPECT_TRUE(answerer.Boxes().empty()) << path;
    }
}

} // namespace
} // namespace kelvaro::app
