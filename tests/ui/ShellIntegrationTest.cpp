// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's part in the desktop integration: the settings folder opened and the file
// types registered while the window is created, the settings folder made when it closes.
#include "UiTesting.h"
#include "shell/DesktopEntry.h"
#include "ui/Application.h"
#include "ui/Unit1.h"
#include "ui/Unit4.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace kelvaro::ui {
namespace {

using testing::BoxAnswerer;

class ShellIntegration : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("system")));
        saved = {qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_DATA_HOME"), qgetenv("XDG_DATA_DIRS")};
        qputenv("XDG_CONFIG_HOME", Path("config").toUtf8());
        qputenv("XDG_DATA_HOME", Path("data").toUtf8());
        qputenv("XDG_DATA_DIRS", Path("system").toUtf8());
    }
    void TearDown() override {
        application.reset();
        qputenv("XDG_CONFIG_HOME", saved[0]);
        qputenv("XDG_DATA_HOME", saved[1]);
        qputenv("XDG_DATA_DIRS", saved[2]);
    }
    QString Path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    static QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Creates the windows as the start-up does; returns the boxes shown meanwhile.
    std::vector<testing::SeenBox> Start() {
        BoxAnswerer answerer;
        application = std::make_unique<Application>();
        application->CreateForms();
        return answerer.Boxes();
    }

    QTemporaryDir folder;
    std::array<QByteArray, 3> saved;
    std::unique_ptr<Application> application;
};

TEST_F(ShellIntegration, FirstStartRegistersSilentlyAndClosingMakesTheSettingsFolder) {
    EXPECT_TRUE(Start().empty());
    EXPECT_TRUE(QFileInfo::exists(Path("data/mime/packages/kelvaro.xml")));
    const QByteArray entry = Read(Path("data/applications/kelvaro.desktop"));
    // The entry starts this program, by the quoting rules of desktop entries.
    const QByteArray exec = QByteArray::fromStdString(
        "\nExec=" +
        shell::QuoteExecProgram(std::filesystem::read_symlink("/proc/self/exe").string()) +
        " %f\n");
    EXPECT_TRUE(entry.contains(exec)) << entry.data();
    EXPECT_TRUE(Read(Path("config/mimeapps.list")).contains("application/x-kelvaro-script"));
    // An installed package carries the same texts; only its Exec names the installed program.
    const QString packaging = QStringLiteral(KELVARO_PACKAGING_DIR);
    EXPECT_EQ(Read(Path("data/mime/packages/kelvaro.xml")), Read(packaging + "/kelvaro.xml"));
    QByteArray installed = Read(packaging + "/kelvaro.desktop");
    installed.replace("\nExec=kelvaro %f\n", exec);
    EXPECT_EQ(entry, installed);
    EXPECT_FALSE(QFileInfo::exists(Path("config/KVR")));

    // Closing the window would also post the quit request, which a test program without its
    // message loop keeps for every later modal box; the close handler is what matters here.
    Generator->FormClose();
    EXPECT_TRUE(QFileInfo(Path("config/KVR")).isDir());
}

TEST_F(ShellIntegration, DamagedSettingsAreResetWithTheirMessageAndStartUpGoesOn) {
    ASSERT_TRUE(QDir().mkpath(Path("config")));
    QFile damaged(Path("config/KVR"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.close();

    const std::vector<testing::SeenBox> boxes = Start();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Kelvaro"));
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("Error reading Registry values! Using default settings"));
    EXPECT_FALSE(QFileInfo::exists(Path("config/KVR")));
    EXPECT_TRUE(QFileInfo::exists(Path("data/mime/packages/kelvaro.xml")));
}

// The data home is a file, so nothing of the registration can be written: the error is shown
// once, and the window and the ones after it are made all the same.
TEST_F(ShellIntegration, RegistrationThatCannotBeWrittenIsShownAndStartUpGoesOn) {
    QFile blocker(Path("data"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const std::vector<testing::SeenBox> boxes = Start();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Kelvaro"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("Failed to set data for ''"));
    ASSERT_NE(ScriptPopup, nullptr);
    EXPECT_EQ(Generator->WaveForm->currentIndex(), 0);
    EXPECT_EQ(Generator->Memories[0].StartFreqText, "100");
}

TEST_F(ShellIntegration, KnownScriptTypeIsLeftAlone) {
    ASSERT_TRUE(QDir().mkpath(Path("system/mime")));
    QFile other(Path("system/mime/globs2"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("50:application/x-other:*.kvs\n");
    other.close();

    EXPECT_TRUE(Start().empty());
    EXPECT_FALSE(QFileInfo::exists(Path("data")));
    EXPECT_FALSE(QFileInfo::exists(Path("config")));
}

} // namespace
} // namespace kelvaro::ui
