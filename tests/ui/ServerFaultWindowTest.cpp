// SPDX-License-Identifier: GPL-3.0-or-later
// The window on a real sound server that stops and starts: a private server of this program
// alone, so that stopping it touches no other test.
#include "UiTesting.h"
#include "signal/Synthesis.h"
#include "signal/numeric/ToneRequest.h"
#include "support/Capture.h"
#include "support/Repeats.h"
#include "support/SoundServer.h"
#include "support/TemporaryFolder.h"
#include "ui/Application.h"
#include "ui/Texts.h"
#include "ui/Unit1.h"

#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace kelvaro::ui {
namespace {

namespace fs = std::filesystem;

// This points at a local of main, set before any test runs, so it is valid only while
// RUN_ALL_TESTS is running.
test_support::PrivateServer* server = nullptr;

// The message names the device as well as the reason. The looped and the timed tone must both end
// with exactly this text.
const QString kStopped =
    QStringLiteral("The sound device \"Null Output\" stopped: the sound server stopped");

class ServerFault : public testing::MainWindowTest {
protected:
    // Each test ends with the server stopped, so the next window is created without one and a test
    // that needs a server starts it itself. Some tests have stopped it already, so Stop also gets
    // called on a server that is not running.
    void TearDown() override { server->Stop(); }

    // ON with the loop switch set is heard at the sink as the tone of the frequency field.
    void ExpectOnIsHeard() {
        // The capture begins before the click so that the tone's start is in it, and the server
        // must already be running here.
        test_support::MonitorCapture capture;
        window->Loop->setChecked(true);
        QTest::mouseClick(window->OnButton, Qt::LeftButton);
        ASSERT_TRUE(window->Playing);
        QTest::qWait(1300);
        QTest::mouseClick(window->OnButton, Qt::LeftButton);
        // The expected signal is rendered from the frequency text alone. The other tone settings
        // keep their defaults, so a test that changes amplitude or waveform first would not match.
        SignalStream block;
        SynthesizeTone(ReadToneRequest({.Frequency = window->fEdit->text().toStdString()}), block);
        EXPECT_TRUE(test_support::HoldsRepeats(
            capture.Finish(), test_support::SamplesOf(block.Bytes()), std::nullopt, 1));
    }

    void ExpectStoppedWith(const QString& message) {
        EXPECT_FALSE(window->Playing);
        EXPECT_EQ(window->OnButton->text(), Texts::On());
        EXPECT_TRUE(window->WaveDevice->isEnabled());
        ASSERT_FALSE(answerer.Boxes().empty());
        EXPECT_EQ(answerer.Boxes().back().text, message);
    }
};

TEST_F(ServerFault, AWindowStartedWithNoServerPlaysOnceOneRuns) {
    EXPECT_EQ(window->WaveDevice->count(), 0);
    ASSERT_TRUE(server->Start());
    ExpectOnIsHeard();
    EXPECT_TRUE(answerer.Boxes().empty());
}

TEST_F(ServerFault, AServerThatStopsUnderALoopedToneStopsItWithTheReasonAndOnPlaysWhenItIsBack) {
    ASSERT_TRUE(server->Start());
    window->Loop->setChecked(true);
    QTest::mouseClick(window->OnButton, Qt::LeftButton);
    ASSERT_TRUE(window->Playing);
    QTest::qWait(500);
    server->Stop();
    // A looped tone has no end of its own, and nobody clicks OFF here, so Playing can only turn
    // false because the server went away.
    EXPECT_TRUE(testing::WaitFor([this] { return !window->Playing; }, 3000));
    ExpectStoppedWith(kStopped);

    ASSERT_TRUE(server->Start());
    ExpectOnIsHeard();
}

TEST_F(ServerFault, AServerThatStopsUnderATimedToneEndsItWithTheReason) {
    ASSERT_TRUE(server->Start());
    window->Loop->setChecked(false);
    window->Duration->setText(QStringLiteral("10"));
    // The timer has to be set before the click, which does not return while the tone plays. It
    // fires inside that wait, 700 ms into a 10 second tone.
    QTimer::singleShot(700, [] { server->Stop(); });
    // The click returns when the wait for the tone has ended.
    QTest::mouseClick(window->OnButton, Qt::LeftButton);
    ExpectStoppedWith(kStopped);
}

} // namespace
} // namespace kelvaro::ui

int main(int argc, char** argv) {
    // Declared before the server, so it is destroyed after it: the server's folder outlives the
    // server.
    const kelvaro::test_support::TemporaryFolder folder("kelvaro-wfault");
    kelvaro::test_support::PrivateServer server(folder.path() / "server");
    kelvaro::ui::server = &server;
    // This comes before the tests because each of them creates a window that looks for sound
    // devices.
    server.UseInThisProcess();
    ::setenv("KELVARO_AUDIO", "server", 1);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    server.Stop();
    return result;
}
