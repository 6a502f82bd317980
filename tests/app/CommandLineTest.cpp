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
#include <gtest/gtest.h>
#include <stdexcept>

namespace kelvaro::app {
namespace {

using ui::Generator;
using ui::testing::BoxAnswerer;
using ui::testing::MainWindowWatch;

// Every case gets a new temporary folder that holds its input files and, under "config", the
// program's settings, so no case sees the files or settings of another.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Ends a program that a broken case would leave running, with a code no case expects.
        watchdog.setInterval(15000);
        // The timer repeats because exit() has no effect while no event loop runs: a first tick
        // that comes too early is followed by another 15 seconds later.
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        watchdog.start();
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Path("config")));
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", savedConfig); }

    std::string Path(const std::string& name) const {
        return folder.filePath(QString::fromStdString(name)).toStdString();
    }
    // Writes the bytes as they are, with no line-end translation, so "\r\n" stays in the file. The
    // file is closed on return, and the path returned can go straight to HandleCommandLine.
    std::string Write(const std::string& name, const QByteArray& bytes) const {
        QFile file(QString::fromStdString(Path(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return Path(name);
    }
    // The program's close handler makes the settings folder; the command line's ending paths
    // must not run it.
    bool CloseHandlerRan() const {
        // This proves something only because SetUp names the config folder without creating it:
        // the settings folder can exist only if this case's program made it.
        return QFileInfo::exists(QString::fromStdString(Path("config/KVR")));
    }

    QTemporaryDir folder;
    QByteArray savedConfig;
    QTimer watchdog;
};

TEST_F(CommandLine, ArgumentsAreTheWordsAfterTheProgramTakenWhole) {
    const std::string longWord(4000, 'a');
    // The blank in the second word must not split it, and the 4000 characters of the third must
    // not be cut.
    const std::array<const char*, 4> argv = {"/usr/bin/kelvaro", "my presets/a b.kvr",
                                             longWord.c_str(), nullptr};
    EXPECT_EQ(ProgramArguments(3, argv.data()),
              (std::vector<std::string>{"my presets/a b.kvr", longWord}));
    // The same array with a count of 1 gives nothing, so the count sets the end of the list and
    // not the closing null pointer.
    EXPECT_TRUE(ProgramArguments(1, argv.data()).empty());
}

TEST_F(CommandLine, ScriptAndPresetAreExistingFilesByTheirLastThreeCharacters) {
    Write("run.kvs", "end\r\n");
    // A name of just the three characters, and one without a dot, still count as scripts: the end
    // of the path decides, not a file extension. Most files here are empty because their content
    // plays no part.
    Write("kvs", "");
    Write("scriptkvs", "");
    Write("LOUD.KVS", "");
    Write("set.kvr", "");
    Write("with blanks.kvr", "");
    Write("run.kvs.txt", "");
    // Folders with a matching ending must be refused, so a test for mere existence would not do.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.kvs")));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.kvr")));
    // Longer than any fixed buffer of a path, so a path cut short would name nothing.
    std::string deep = folder.path().toStdString();
    // Twelve levels of 41 characters add 492 to the folder's own path, and "/deep.kvr" another 9,
    // so the path passes 500 while each single name stays short enough for the file system.
    for (int level = 0; level < 12; ++level) {
        deep += "/" + std::string(40, static_cast<char>('a' + level));
    }
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(deep)));
    const std::string deepPreset = deep + "/deep.kvr";
    QFile(QString::fromStdString(deepPreset)).open(QIODevice::WriteOnly);

    struct Case {
        std::string path;
        bool script, preset;
    };
    // Each path is put to both functions, so a file taken for both kinds would fail. The last row
    // is the deep path cut at 255 characters, which ends among the folder names and therefore
    // names no file.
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

TEST_F(CommandLine, MoreThanOneArgumentShowsParameterErrorThenEndsWithoutTheCloseHandler) {
    BoxAnswerer answerer;
    // The preset is valid, so the error can come only from the number of arguments and not from
    // loading the file.
    const std::string preset = Write("set.kvr", QByteArray::fromStdString(FormatPresetFile({})));
    const int code = RunProgram([&] { HandleCommandLine({preset, preset}); });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    EXPECT_EQ(answerer.Boxes()[0].title, QStringLiteral("Kelvaro"));
    EXPECT_EQ(answerer.Boxes()[0].text, QStringLiteral("Parameter error"));
    EXPECT_EQ(answerer.Boxes()[0].buttons, QStringList({"OK"}));
    EXPECT_FALSE(CloseHandlerRan());
}

TEST_F(CommandLine, PresetFillsTheSlotsAndTheProgramRunsOnWithItsInitialControls) {
    Memories memories;
    // The first field differs in each slot, "200" to "203", so slots that were swapped or filled
    // twice would show in the comparison.
    for (std::size_t slot = 0; slot < 4; ++slot) {
        memories[slot] = {std::to_string(200 + slot), "5000", "7", "-12", 2, false};
    }
    const std::string preset =
        Write("my set.kvr", QByteArray::fromStdString(FormatPresetFile(memories)));
    Memories loaded;
    QString start;
    const int code = RunProgram([&] {
        HandleCommandLine({preset});
        // The timer fires once the message loop runs, after the preset was loaded. The values are
        // copied out here because the windows are destroyed by the time RunProgram returns.
        QTimer::singleShot(0, [&] {
            loaded = Generator->Memories;
            start = Generator->fInit->text();
            Generator->close();
        });
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(loaded, memories);
    // Loading fills the slots only: the edit keeps "100", a value that none of the four slots
    // holds in its first field.
    EXPECT_EQ(start, QStringLiteral("100"));
    EXPECT_TRUE(CloseHandlerRan());
}

TEST_F(CommandLine, ScriptRunsWithItsWindowThenTheProgramEndsWithoutTheCloseHandler) {
    const std::string script = Write("short.kvs", "tone 440 1 0 0\r\nend\r\n");
    bool scriptWindowSeen = false;
    bool mainWindowSeenDuringScript = false;
    QTimer watch;
    // HandleCommandLine is busy with the script while its window is up, so a timer has to look at
    // the windows from inside. The null test covers ticks at which the windows do not exist.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ui::ScriptPopup != nullptr && ui::ScriptPopup->isVisible()) {
            scriptWindowSeen = true;
            // Once true, this stays true, so a single glimpse of the main window fails the case
            // even if later ticks find it hidden.
            mainWindowSeenDuringScript = mainWindowSeenDuringScript || Generator->isVisible();
        }
    });
    watch.start(5);
    // Nothing here closes the program. If the end of the script did not end it, the watchdog
    // would, and the code would be 2 instead of 0.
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
    // The expected text is taken from a direct call of LoadPresetFile, so the case checks that the
    // message reaches the box unchanged without repeating its wording.
    try {
        LoadPresetFile(badPreset);
    } catch (const std::exception& error) {
        presetError = error.what();
    }
    ASSERT_FALSE(presetError.empty());
    const std::string badScript = Write("bad.kvs", "tone 440 1 0 x1\r\n");
    // An 8-bit byte and a NUL byte in the word, both named in full.
    using namespace std::string_literals;
    // The s suffix keeps the length of the literal; without it the string would stop at the NUL.
    // In the expected message the byte E9 has become C3 A9, its letter in UTF-8.
    const std::string byteScript =
        Write("bytes.kvs", QByteArray::fromStdString("tone 440 1 0 \xE9\0x\r\n"s));

    struct Case {
        std::string path, message;
    };
    for (const Case& c :
         {Case{badPreset, presetError}, Case{badScript, "'x1' is not a valid integer value"},
          Case{byteScript, "'\xC3\xA9\0x' is not a valid integer value"s}}) {
        // Both observers are made anew for each run, so the count of one box and the hidden main
        // window refer to this program alone.
        BoxAnswerer answerer;
        MainWindowWatch mainWindow;
        EXPECT_EQ(RunProgram([&] { HandleCommandLine({c.path}); }), 1) << c.path;
        ASSERT_EQ(answerer.Boxes().size(), 1u) << c.path;
        EXPECT_EQ(answerer.Boxes()[0].title, QStringLiteral("Application Error"));
        EXPECT_EQ(answerer.Boxes()[0].text, QString::fromStdString(c.message));
        EXPECT_FALSE(mainWindow.SeenShown()) << c.path;
    }
}

TEST_F(CommandLine, ArgumentThatIsNeitherIsIgnoredSilently) {
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.kvr")));
    for (const std::string& path : {Path("missing.kvs"), Path("folder.kvr")}) {
        BoxAnswerer answerer;
        // Stays false if the program ends before its loop runs the timer, so an early end with
        // code 0 would still fail the case.
        bool running = false;
        const int code = RunProgram([&] {
            HandleCommandLine({path});
            QTimer::singleShot(0, [&] {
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
