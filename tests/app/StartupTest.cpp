// SPDX-License-Identifier: GPL-3.0-or-later
// The program from start-up to its end: the order of start-up, the error before the message
// loop, and the ways the main window ends the program.
#include "app/Startup.h"

#include "UiTesting.h"
#include "ui/Application.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"
#include "ui/toolkit/MessageBox.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace kelvaro::app {
namespace {

using ui::AboutBox;
using ui::FreqPopup;
using ui::Generator;
using ui::ScriptPopup;
using ui::testing::BoxAnswerer;
using ui::testing::MainWindowWatch;

// Ends a program that a broken case would leave running, with a code the case does not expect.
class Watchdog {
public:
    Watchdog() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        timer_.start(15000);
    }

private:
    QTimer timer_;
};

TEST(Startup, WindowsExistHiddenBeforeTheLoopWhichShowsTheMainWindowUntilItCloses) {
    Watchdog watchdog;
    QStringList log;
    const int code = RunProgram([&] {
        log << QStringLiteral("windows %1").arg(Generator && AboutBox && FreqPopup && ScriptPopup);
        log << QStringLiteral("visible %1")
                   .arg(Generator->isVisible() || AboutBox->isVisible() || FreqPopup->isVisible() ||
                        ScriptPopup->isVisible());
        log << "wave form " + Generator->WaveForm->currentText();
        log << QStringLiteral("icon %1").arg(!Generator->windowIcon().isNull());
        QTimer::singleShot(0, [&] {
            log << QStringLiteral("shown %1, focus on ON %2")
                       .arg(Generator->isVisible())
                       .arg(QApplication::focusWidget() == Generator->OnButton ||
                            Generator->focusWidget() == Generator->OnButton);
            Generator->close();
        });
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(log, QStringList({"windows 1", "visible 0", "wave form Sine", "icon 1",
                                "shown 1, focus on ON 1"}));
    EXPECT_EQ(Generator, nullptr); // the application object destroyed the windows
    EXPECT_EQ(ui::ApplicationTitle(), QStringLiteral("Kelvaro"));
}

TEST(Startup, ErrorBeforeTheLoopIsShownAsApplicationErrorAndEndsWithStatusOne) {
    BoxAnswerer answerer;
    MainWindowWatch mainWindow;
    const int code = RunProgram([] { throw std::runtime_error("Too many parameters"); });
    EXPECT_EQ(code, 1);
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    EXPECT_EQ(answerer.Boxes()[0].title, QStringLiteral("Application Error"));
    EXPECT_EQ(answerer.Boxes()[0].text, QStringLiteral("Too many parameters"));
    EXPECT_FALSE(mainWindow.SeenShown());
}

// Closing inside the wait of a timed tone: the tone stops, the wait ends, and the program ends
// once the handler that waited has returned.
TEST(Startup, CloseInsideTheWaitIsKeptUntilTheWaitingHandlerReturns) {
    Watchdog watchdog;
    QStringList log;
    QTemporaryDir folder;
    const QString record = folder.filePath(QStringLiteral("played.raw"));
    qputenv("KELVARO_AUDIO_RECORD", record.toLocal8Bit());
    const int code = RunProgram([&] {
        Generator->Loop->setChecked(false);
        Generator->Duration->setText(QStringLiteral("5"));
        QTimer::singleShot(50, [&] {
            QTest::mouseClick(Generator->OnButton, Qt::LeftButton);
            log << QStringLiteral("wait returned, playing %1").arg(Generator->Playing);
        });
        QTimer::singleShot(400, [&] {
            Generator->close();
            log << QStringLiteral("closed");
        });
    });
    EXPECT_EQ(code, 0);
    qunsetenv("KELVARO_AUDIO_RECORD");
    EXPECT_EQ(log, QStringList({"closed", "wait returned, playing 0"}));
    // The close ended the tone: the device took some, but not its five seconds, of samples.
    EXPECT_GT(QFileInfo(record).size(), 0);
    EXPECT_LT(QFileInfo(record).size(), 5 * 88200);
}

TEST(Startup, CtrlXInAnEditStopsTheToneAndEndsTheProgramWithoutCutting) {
    Watchdog watchdog;
    QStringList log;
    const int code = RunProgram([&] {
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(Generator));
            QTest::mouseClick(Generator->OnButton, Qt::LeftButton);
            log << QStringLiteral("playing %1").arg(Generator->Playing);
            Generator->fEdit->setFocus();
            Generator->fEdit->selectAll();
            QTest::keyClick(Generator->fEdit, Qt::Key_X, Qt::ControlModifier);
            log << QStringLiteral("playing %1, open %2, visible %3, text %4")
                       .arg(Generator->Playing)
                       .arg(Generator->WaveOutHandle.IsOpen())
                       .arg(Generator->isVisible())
                       .arg(Generator->fEdit->text());
        });
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(log, QStringList({"playing 1", "playing 0, open 0, visible 0, text 1000"}));
}

} // namespace
} // namespace kelvaro::app
