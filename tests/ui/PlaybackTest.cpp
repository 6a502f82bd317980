// SPDX-License-Identifier: GPL-3.0-or-later
// Playing tones from the main window on the null device: the states of a tone and every kind of
// handler that can run inside the wait of a timed tone.
#include "UiTesting.h"
#include "audio/WaveOut.h"
#include "signal/Synthesis.h"
#include "signal/numeric/ToneRequest.h"
#include "ui/Application.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kelvaro::ui {
namespace {

using testing::BoxAnswerer;
using testing::ScriptedFileDialogs;

class PlaybackTest : public testing::RecordedWindowTest {
protected:
    void SetUp() override {
        RecordedWindowTest::SetUp();
        // A wait that nothing would end fails the case instead of hanging the run.
        watchdog.setInterval(15000);
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            ADD_FAILURE() << "the wait of a timed tone did not end";
            window->SkipRequested = true;
            window->StopTone();
        });
        watchdog.start();
    }
    // A timed steady tone of one second.
    void MakeTimed(const char* seconds = "1") {
        window->Loop->setChecked(false);
        window->Duration->setText(QString::fromLatin1(seconds));
    }
    // Runs `action` inside the wait, `delayMs` after the tone has started.
    static void During(int delayMs, std::function<void()> action) {
        QTimer::singleShot(delayMs, std::move(action));
    }
    void ExpectStopped() const {
        EXPECT_FALSE(window->Playing);
        EXPECT_EQ(window->OnButton->text(), QStringLiteral("ON"));
        EXPECT_TRUE(window->OnButton->isEnabled());
        EXPECT_TRUE(window->WaveDevice->isEnabled());
        EXPECT_FALSE(window->WaveOutHandle.IsOpen());
        EXPECT_EQ(window->SignalStream, nullptr);
    }
    // The one-second block of a steady tone at the given frequency, as the window renders it.
    static QByteArray Block(const char* frequency = "1000") {
        ToneSettings settings;
        settings.Frequency = frequency;
        SignalStream stream;
        SynthesizeTone(ReadToneRequest(settings), stream);
        return QByteArray(reinterpret_cast<const char*>(stream.Bytes().data()),
                          static_cast<qsizetype>(stream.Size()));
    }
    // The device stopped before a tone of `seconds` had been played to its end.
    void ExpectCutShort(int seconds) const { EXPECT_LT(Played().size(), seconds * 88200); }
    // Presses ON and measures how long the press took to return.
    qint64 PressOn() {
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(window->OnButton, Qt::LeftButton);
        return clock.elapsed();
    }

    QTimer watchdog;
};

TEST_F(PlaybackTest, DeviceListIsFilledAtStart) {
    ASSERT_EQ(window->WaveDevice->count(), 1);
    EXPECT_EQ(window->WaveDevice->itemText(0), QStringLiteral("Null Output"));
    EXPECT_EQ(window->WaveDevice->currentIndex(), 0);
}

TEST_F(PlaybackTest, LoopedToneReturnsAtOnceAndPlaysUntilOff) {
    PressOn();
    EXPECT_TRUE(window->Playing); // the press has returned while the tone plays on
    EXPECT_EQ(window->OnButton->text(), QStringLiteral("OFF"));
    EXPECT_FALSE(window->WaveDevice->isEnabled());
    EXPECT_TRUE(window->WaveOutHandle.IsOpen());
    EXPECT_EQ(window->WaveHeader.loops, audio::kLoopForever);
    QTest::qWait(300);
    QTest::keyClick(window->fEdit, Qt::Key_F5);
    ExpectStopped();
    EXPECT_GT(Played().size(), 88200 / 10);
}

// The button is painted as "Wait" and disabled while the signal is computed, without events.
class PaintLog : public QObject {
public:
    QStringList seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* button = static_cast<QPushButton*>(watched);
            seen << button->text() + (button->isEnabled() ? "" : " disabled");
        }
        return false;
    }
};

TEST_F(PlaybackTest, ButtonReadsWaitWhileTheSignalIsComputed) {
    PaintLog paints;
    window->OnButton->installEventFilter(&paints);
    window->SignalType->SetActivePage(1);
    window->Duration->setText(QStringLiteral("120"));
    PressOn();
    EXPECT_TRUE(paints.seen.contains(QStringLiteral("Wait disabled")))
        << paints.seen.join(',').toStdString();
    window->StopTone();
    window->OnButton->removeEventFilter(&paints);
}

TEST_F(PlaybackTest, EnterInAnEditPressesOnAndF5StopsFromTheSameEdit) {
    window->Amplitude->setFocus();
    QTest::keyClick(window->Amplitude, Qt::Key_Return);
    EXPECT_TRUE(window->Playing);
    QTest::keyClick(window->Amplitude, Qt::Key_F5);
    ExpectStopped();
}

// The button gives up the focus while it is disabled for the computation and takes it back, so
// that the same key twice means ON, then OFF, and no key reaches the level behind the user's back.
TEST_F(PlaybackTest, SpaceOrEnterTwiceOnTheButtonMeansOnThenOffAndLeavesTheLevelAlone) {
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        for (const bool timed : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "key " << key << (timed ? ", timed" : ", looped"));
            window->Loop->setChecked(!timed);
            window->Duration->setText(QStringLiteral("3"));
            window->OnButton->setFocus();
            bool playedWithFocus = false;
            // The second key comes inside the wait of a timed tone, as the user would press it.
            During(300, [&] {
                playedWithFocus = window->Playing && window->OnButton->hasFocus();
                QTest::keyClick(QApplication::focusWidget(), key);
            });
            QTest::keyClick(QApplication::focusWidget(), key);
            if (!timed) {
                EXPECT_TRUE(window->Playing);
                QTest::qWait(400);
            }
            EXPECT_TRUE(playedWithFocus);
            ExpectStopped();
            EXPECT_TRUE(window->OnButton->hasFocus());
            EXPECT_EQ(window->Amplitude->text(), QStringLiteral("0"));
        }
    }
}

TEST_F(PlaybackTest, TimedToneEndsByItselfAfterItsDurationWithTheRenderedSamples) {
    MakeTimed("2");
    const qint64 elapsed = PressOn();
    EXPECT_GE(elapsed, 1900); // the press returned only when the tone had been played
    ExpectStopped();
    EXPECT_EQ(Played(), Block() + Block());
}

TEST_F(PlaybackTest, SweepIsPlayedOnceWhateverItsDuration) {
    MakeTimed("1");
    window->SignalType->SetActivePage(1);
    std::uint32_t loops = 0;
    During(200, [&] { loops = window->WaveHeader.loops; });
    const qint64 elapsed = PressOn();
    EXPECT_EQ(loops, 1u);
    EXPECT_GE(elapsed, 900);
    EXPECT_EQ(Played().size(), 88200);
    ExpectStopped();
}

// A screen reader asks over a socket, one query after another, each answered by the window's
// thread, as the desktop's accessibility bus does. The wait answers them as they come, so that
// a hundred queries are answered while a two-second tone still plays (a wait that slept 50 ms
// blind between its turns would answer one per turn and take five seconds).
TEST_F(PlaybackTest, QueriesFromAnotherProgramAreAnsweredAsTheyComeDuringTheWait) {
    int sockets[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    QSocketNotifier notifier(sockets[0], QSocketNotifier::Read);
    int answered = 0;
    bool lastAnsweredWhilePlaying = false;
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char query = 0;
        if (::read(sockets[0], &query, 1) == 1 && ::write(sockets[0], &query, 1) == 1) {
            ++answered;
            lastAnsweredWhilePlaying = window->Playing;
        }
    });
    constexpr int kQueries = 100;
    std::atomic<bool> readerDone = false;
    std::thread reader;
    During(100, [&] {
        reader = std::thread([&] {
            for (int i = 0; i < kQueries; ++i) {
                char query = '?';
                if (::write(sockets[1], &query, 1) != 1 || ::read(sockets[1], &query, 1) != 1) {
                    break;
                }
            }
            readerDone = true;
        });
    });
    MakeTimed("2");
    PressOn();
    EXPECT_TRUE(testing::WaitFor([&] { return readerDone.load(); }, 10000));
    reader.join();
    ::close(sockets[0]);
    ::close(sockets[1]);
    EXPECT_EQ(answered, kQueries);
    EXPECT_TRUE(lastAnsweredWhilePlaying);
    ExpectStopped();
}

// OFF, F5, Next while playing, Cancel and a handler that only stops: StopTone inside the wait.
TEST_F(PlaybackTest, OffOrF5InsideTheWaitShowsOnAtOnceAndEndsTheWait) {
    for (bool withKey : {false, true}) {
        MakeTimed("3");
        QString captionRightAfter;
        During(300, [&] {
            if (withKey) {
                QTest::keyClick(window->OnButton, Qt::Key_F5);
            } else {
                QTest::mouseClick(window->OnButton, Qt::LeftButton);
            }
            captionRightAfter = window->OnButton->text();
        });
        PressOn();
        EXPECT_EQ(captionRightAfter, QStringLiteral("ON"));
        ExpectStopped();
        ExpectCutShort(3);
    }
}

TEST_F(PlaybackTest, SkipRequestedEndsTheWait) {
    MakeTimed("3");
    During(200, [&] { window->SkipRequested = true; });
    PressOn();
    ExpectStopped();
    ExpectCutShort(3);
}

TEST_F(PlaybackTest, RestartInsideTheWaitPlaysTheNewToneItsFullLengthThenBothWaitsEnd) {
    MakeTimed("1");
    QStringList log;
    QElapsedTimer clock;
    During(300, [&] {
        window->StopTone();
        window->Playing = false;
        window->fEdit->setText(QStringLiteral("500"));
        window->OnButtonClick();
        log << QStringLiteral("nested returned");
        EXPECT_FALSE(window->Playing);
    });
    clock.start();
    QTest::mouseClick(window->OnButton, Qt::LeftButton);
    log << QStringLiteral("outer returned");
    EXPECT_EQ(log, QStringList({"nested returned", "outer returned"}));
    EXPECT_GE(clock.elapsed(), 1250); // 0.3 s of the first tone, then the whole new second
    ExpectStopped();
    const QByteArray played = Played();
    EXPECT_TRUE(played.endsWith(Block("500")));
    EXPECT_LT(played.size(), 2 * 88200);
}

TEST_F(PlaybackTest, RestartAsALoopedToneKeepsTheOuterWaitUntilThatToneStops) {
    MakeTimed("1");
    bool stoppedFromOutside = false;
    During(200, [&] {
        window->StopTone();
        window->Playing = false;
        window->Loop->setChecked(true);
        window->OnButtonClick(); // returns at once with a looped tone
        EXPECT_TRUE(window->Playing);
    });
    During(1600, [&] {
        EXPECT_TRUE(window->Playing); // past the old tone's second, the outer wait goes on
        stoppedFromOutside = true;
        QTest::mouseClick(window->OnButton, Qt::LeftButton);
    });
    PressOn();
    EXPECT_TRUE(stoppedFromOutside);
    ExpectStopped();
}

TEST_F(PlaybackTest, ExportInsideTheWaitStopsTheToneAndTheWaitEndsAfterIt) {
    ScriptedFileDialogs dialogs;
    dialogs.Cancel();
    MakeTimed("3");
    During(200, [&] { window->SaveWaveFile1->trigger(); });
    PressOn();
    ExpectCutShort(3);
    EXPECT_EQ(dialogs.Shown().size(), 1u);
    ExpectStopped();
}

TEST_F(PlaybackTest, NestedStartWhoseGenerationFailsIsShownAndTheOuterWaitEnds) {
    BoxAnswerer answerer;
    MakeTimed("3");
    During(200, [&] {
        window->StopTone();
        window->Playing = false;
        window->fEdit->setText(QStringLiteral("12ab"));
        QTest::mouseClick(window->OnButton, Qt::LeftButton);
    });
    PressOn();
    ExpectCutShort(3);
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    EXPECT_EQ(answerer.Boxes()[0].text, QStringLiteral("'12ab' is not a valid integer value"));
    ExpectStopped();
}

TEST_F(PlaybackTest, NestedStartOnADeviceThatFailsIsShownAndTheOuterWaitEnds) {
    BoxAnswerer answerer;
    MakeTimed("3");
    window->WaveDevice->addItem(QStringLiteral("Unplugged"));
    During(200, [&] {
        window->StopTone();
        window->Playing = false;
        window->WaveDevice->setCurrentIndex(1);
        QTest::mouseClick(window->OnButton, Qt::LeftButton);
    });
    PressOn();
    ExpectCutShort(3);
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    EXPECT_TRUE(answerer.Boxes()[0].text.startsWith(QStringLiteral("Cannot open the sound device")))
        << answerer.Boxes()[0].text.toStdString();
    ExpectStopped();
}

TEST_F(PlaybackTest, FailedStartIsShownLeavesOnEnabledAndASecondPressTriesAgain) {
    BoxAnswerer answerer;
    window->fEdit->setText(QStringLiteral("12ab"));
    PressOn();
    ExpectStopped();
    window->WaveDevice->addItem(QStringLiteral("Unplugged"));
    window->WaveDevice->setCurrentIndex(1);
    window->fEdit->setText(QStringLiteral("1000"));
    PressOn();
    ExpectStopped();
    ASSERT_EQ(answerer.Boxes().size(), 2u);
    EXPECT_EQ(answerer.Boxes()[0].title, QStringLiteral("Kelvaro"));
    EXPECT_EQ(answerer.Boxes()[0].text, QStringLiteral("'12ab' is not a valid integer value"));
    EXPECT_TRUE(
        answerer.Boxes()[1].text.startsWith(QStringLiteral("Cannot open the sound device")));
    window->WaveDevice->setCurrentIndex(0);
    PressOn();
    EXPECT_TRUE(window->Playing);
    window->StopTone();
    ExpectStopped();
}

TEST_F(PlaybackTest, EmptySweepOpensNoDeviceAndEndsAtOnceWithoutAMessage) {
    BoxAnswerer answerer;
    for (bool looped : {false, true}) {
        window->Loop->setChecked(looped);
        window->SignalType->SetActivePage(1);
        window->Duration->setText(QStringLiteral("0"));
        PressOn();
        ExpectStopped();
    }
    EXPECT_TRUE(answerer.Boxes().empty());
    EXPECT_TRUE(Played().isEmpty());
}

TEST_F(PlaybackTest, DurationTextGivesTheLoopCountOfATimedTone) {
    const std::pair<const char*, std::uint32_t> rows[] = {{"-1", 4294967295u}, {"2x", 2u}};
    for (auto [text, loops] : rows) {
        MakeTimed(text);
        std::uint32_t seen = 0;
        During(200, [&] {
            seen = window->WaveHeader.loops;
            QTest::mouseClick(window->OnButton, Qt::LeftButton);
        });
        PressOn();
        EXPECT_EQ(seen, loops) << text;
        ExpectStopped();
    }
    MakeTimed("none"); // no number: a loop count of 0 plays nothing and is done at once
    const qsizetype playedBefore = Played().size();
    PressOn();
    ExpectStopped();
    EXPECT_EQ(Played().size(), playedBefore);
}

} // namespace
} // namespace kelvaro::ui
