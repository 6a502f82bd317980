// SPDX-License-Identifier: GPL-3.0-or-later
// File > Save Tone As: the exported bytes, the dialog it proposes, and the failures that must
// leave an existing file as it was.
#include "UiTesting.h"
#include "ui/Application.h"
#include "ui/Unit1.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>

namespace kelvaro::ui {
namespace {

class ExportTest : public testing::MainWindowTest {
protected:
    // Saves through the menu command into the given name.
    void Export(const QString& name) {
        // The answer is queued first because the file dialog is shown and answered while trigger()
        // runs.
        dialogs.Answer(name);
        window->SaveWaveFile1->trigger();
    }
};

TEST_F(ExportTest, WritesExactlyTheSignalOfTheActiveMode) {
    struct Row {
        const char* name;
        int page;
        const char* duration;
        qsizetype bytes;
    };
    // The sweep page gives 88200 bytes for each second of Duration: 3 gives 264600, 120 gives
    // 10584000 and 0 gives none. The constant page gives one second, 88200 bytes, although
    // Duration says 10.
    for (Row row : {Row{"tone.pcm", 0, "10", 88200}, Row{"sweep.pcm", 1, "3", 264600},
                    Row{"long.pcm", 1, "120", 10584000}, Row{"empty.pcm", 1, "0", 0}}) {
        window->SignalType->SetActivePage(row.page);
        window->Duration->setText(QString::fromLatin1(row.duration));
        Export(PathOf(row.name));
        EXPECT_EQ(Read(PathOf(row.name)).size(), row.bytes) << row.name;
    }
    // The sizes alone would also fit wrong samples, so the first four bytes of the tone are
    // compared as well.
    EXPECT_TRUE(Read(PathOf("tone.pcm")).startsWith(QByteArray::fromHex("2D12FB23")));
    EXPECT_TRUE(answerer.Boxes().empty());
    // The stream belongs to a single export; a null pointer afterwards shows that it was let go.
    EXPECT_EQ(window->SignalStream, nullptr);
}

TEST_F(ExportTest, DialogProposesSignalPcmThenTheLastNameChosen) {
    dialogs.Answer(PathOf("tone")); // a bare name gets the default extension
    // Ctrl+T is pressed in the frequency edit, so the shortcut must reach the menu command even
    // while a text field has the focus.
    QTest::keyClick(window->fEdit, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(Read(PathOf("tone.pcm")).size(), 88200);
    // The second dialog is cancelled because only the name it proposes matters: the full path of
    // the last choice, with the extension that was added to it.
    dialogs.Cancel();
    window->SaveWaveFile1->trigger();
    ASSERT_EQ(dialogs.Shown().size(), 2u);
    EXPECT_EQ(dialogs.Shown()[0].FileName, QStringLiteral("signal.pcm"));
    EXPECT_EQ(dialogs.Shown()[0].Filter, QStringLiteral("PCM-Data|*.pcm"));
    EXPECT_EQ(dialogs.Shown()[1].FileName, PathOf("tone.pcm"));
}

TEST_F(ExportTest, PlayingToneStopsAndStaysStoppedAlsoWhenCancelled) {
    QTest::mouseClick(window->OnButton, Qt::LeftButton);
    // Without this check the test would also pass if the tone had never started.
    ASSERT_TRUE(window->Playing);
    dialogs.Cancel();
    window->SaveWaveFile1->trigger();
    // Cancelling must not bring the tone back: the flag, the button's text and the sound device
    // all have to show that it stopped.
    EXPECT_FALSE(window->Playing);
    EXPECT_EQ(window->OnButton->text(), QStringLiteral("ON"));
    EXPECT_FALSE(window->WaveOutHandle.IsOpen());
    EXPECT_EQ(window->SignalStream, nullptr);
}

TEST_F(ExportTest, MalformedFrequencyIsShownAndNoDialogOpens) {
    window->fEdit->setText(QStringLiteral("1000Hz"));
    window->SaveWaveFile1->trigger();
    // The frequency is read before the dialog opens, so the user is not asked for a file name that
    // could not be used.
    EXPECT_TRUE(dialogs.Shown().empty());
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    EXPECT_EQ(answerer.Boxes()[0].text, QStringLiteral("'1000Hz' is not a valid integer value"));
    EXPECT_EQ(window->SignalStream, nullptr);
}

TEST_F(ExportTest, FileThatCannotBeCreatedIsShownAndAnOldFileStaysAsItWas) {
    const QString missingFolder = PathOf("missing/signal.pcm");
    Export(missingFolder);
    Write(PathOf("locked.pcm"), "old");
    // With only the read right left, the file exists but cannot be opened for writing, a different
    // cause from the missing folder above. Both must give the same kind of message.
    QFile::setPermissions(PathOf("locked.pcm"), QFile::ReadOwner);
    Export(PathOf("locked.pcm"));
    // One box for each failed export, in the order of the exports; the count is asserted because
    // both entries are read next.
    ASSERT_EQ(answerer.Boxes().size(), 2u);
    EXPECT_EQ(answerer.Boxes()[0].text, "Cannot create file " + missingFolder);
    EXPECT_EQ(answerer.Boxes()[1].text, "Cannot create file " + PathOf("locked.pcm"));
    EXPECT_EQ(Read(PathOf("locked.pcm")), QByteArray("old"));
    EXPECT_EQ(window->SignalStream, nullptr);
}

// Not a case of its own: the body of ExportFullDisk's child process, whose files may not grow
// past 64 KiB, so that the disk is full for it. Disabled so that only that case runs it.
TEST_F(ExportTest, DISABLED_ChildBodyOfTheFullDiskCase) {
    // Both the soft and the hard limit are lowered, and an ordinary process cannot raise a hard
    // limit again, which is why this runs in a child process. The default tone of 88200 bytes is
    // larger than 65536, so writing fails partway.
    const rlimit limit{65536, 65536};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // Growing a file past the limit raises SIGXFSZ, which by default ends the process. When it is
    // ignored, the write returns an error that the program can show.
    std::signal(SIGXFSZ, SIG_IGN);
    Export(qEnvironmentVariable("KELVARO_EXPORT_TARGET"));
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    // Standard output is the way back to the parent process, which searches it for this line.
    std::printf("box: %s\n", answerer.Boxes()[0].text.toUtf8().constData());
}

TEST(ExportFullDisk, ShowsAStreamWriteErrorAndLeavesTheOldFile) {
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("signal.pcm"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    // Closing writes the buffered text out, so the old content is on the disk before the child
    // starts.
    old.close();
    QProcess child;
    // The child gets the whole environment of this process plus the target; a list with only the
    // target would drop settings such as the display platform.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KELVARO_EXPORT_TARGET"), target);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=ExportTest.DISABLED_ChildBodyOfTheFullDiskCase")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    // The exit code would also be 0 if the filter matched no case, so the printed message is
    // needed as proof that the body ran.
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("box: Stream write error"))) << output.toStdString();
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    // Only the old file may remain: a half-written or temporary file beside it would appear in
    // this list.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"signal.pcm"}));
}

} // namespace
} // namespace kelvaro::ui
