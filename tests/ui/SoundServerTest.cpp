// SPDX-License-Identifier: GPL-3.0-or-later
// ON in the window reaches a real sound server: the private server's null sink, captured from
// its monitor, holds the rendered tone until OFF.
#include "support/SoundServer.h"

#include "signal/Synthesis.h"
#include "signal/numeric/ToneRequest.h"
#include "support/Capture.h"
#include "support/Repeats.h"
#include "ui/Application.h"
#include "ui/Unit1.h"

#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace kelvaro::ui {
namespace {

TEST(SoundServer, ToneStartedWithOnIsHeardUntilOff) {
    test_support::MonitorCapture capture;
    Application application;
    application.CreateForms();
    ASSERT_GT(Generator->WaveDevice->count(), 0);
    Generator->fEdit->setText(QStringLiteral("441"));
    Generator->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Generator));
    QTest::mouseClick(Generator->OnButton, Qt::LeftButton);
    ASSERT_TRUE(Generator->Playing);
    QTest::qWait(1500);
    QTest::mouseClick(Generator->OnButton, Qt::LeftButton);
    EXPECT_FALSE(Generator->WaveOutHandle.IsOpen());

    ToneSettings settings;
    settings.Frequency = "441";
    SignalStream block;
    SynthesizeTone(ReadToneRequest(settings), block);
    EXPECT_TRUE(test_support::HoldsRepeats(capture.Finish(), test_support::SamplesOf(block.Bytes()),
                                           std::nullopt, 1));
}

} // namespace
} // namespace kelvaro::ui

// The server must be chosen before Qt starts; the window plays on it, not on the null device.
int main(int argc, char** argv) {
    kelvaro::test_support::UseTestSoundServer();
    ::setenv("KELVARO_AUDIO", "server", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
