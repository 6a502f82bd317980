// SPDX-License-Identifier: GPL-3.0-or-later
// The input rules of the main window on the null device: what typing, Tab, clicks, spinner steps
// and the semitone buttons write, and how they restart or stop a playing tone.
#include "UiTesting.h"
#include "signal/Synthesis.h"
#include "signal/numeric/FrequencyScale.h"
#include "signal/numeric/ToneRequest.h"
#include "ui/Application.h"
#include "ui/Unit1.h"
#include "ui/Unit3.h"
#include "ui/toolkit/TrackBar.h"
#include "ui/toolkit/UpDown.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace kelvaro::ui {
namespace {

using testing::BoxAnswerer;
using testing::WaitFor;

class RetuneTest : public testing::RecordedWindowTest {
protected:
    void SetUp() override {
        RecordedWindowTest::SetUp();
        window->OnButton->setFocus();
    }
    // The samples of the settings the controls show now, as the window's generation reads them.
    QByteArray RenderedFromControls() const {
        SignalStream samples;
        SynthesizeTone(ReadToneRequest(window->ControlSettings()), samples);
        return QByteArray(reinterpret_cast<const char*>(samples.Bytes().data()),
                          static_cast<qsizetype>(samples.Size()));
    }
    // A tone plays, built from the controls as they stand: a change has restarted it.
    void ExpectPlaysTheControls(const char* what) const {
        ASSERT_TRUE(window->Playing) << what;
        ASSERT_NE(window->SignalStream, nullptr) << what;
        const auto& bytes = window->SignalStream->Bytes();
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<qsizetype>(bytes.size())),
                  RenderedFromControls())
            << what;
    }
    void ExpectStopped(const char* what) const {
        EXPECT_FALSE(window->Playing) << what;
        EXPECT_EQ(window->OnButton->text(), QStringLiteral("ON")) << what;
        EXPECT_FALSE(window->WaveOutHandle.IsOpen()) << what;
    }
    void StartLooped() {
        window->OnButton->setFocus();
        window->Loop->setChecked(true);
        window->OnButtonClick();
        ASSERT_TRUE(window->Playing);
    }
    void ShowSweepPage() {
        QTabBar* tabs = window->SignalType->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        ASSERT_EQ(window->SignalType->currentWidget(), window->Sweep);
    }
    // Tab into the edit (which selects its text), as the keyboard user does.
    void TabInto(Edit* edit) {
        window->OnButton->setFocus();
        for (int i = 0; i < 20 && !edit->hasFocus(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        ASSERT_TRUE(edit->hasFocus());
    }
    // Type a text over the edit's whole text, then leave it with Tab.
    void TypeAndLeave(Edit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Delete);
        } else {
            QTest::keyClicks(edit, text);
        }
        QTest::keyClick(edit, Qt::Key_Tab);
    }
    int SliderPosition() const { return FreqPopup->FreqSlider->value(); }
};

// fEdit decides for every change, on either page: 21 to 21999 restarts, anything else stops.
TEST_F(RetuneTest, ChangeOfTheSweepRestartsOnlyWhileTheFrequencyEditReadsARetunedFrequency) {
    ShowSweepPage();
    const std::pair<const char*, bool> rows[] = {{"22000", false}, {"1000", true}, {"", false},
                                                 {"abc", false},   {"21", true},   {"20", false},
                                                 {"21999", true}};
    int finalFrequency = 5000;
    for (auto [frequency, restarts] : rows) {
        window->fEdit->setText(QString::fromLatin1(frequency));
        StartLooped();
        window->fFinal->setFocus();
        window->fFinal->selectAll();
        QTest::keyClicks(window->fFinal, QString::number(++finalFrequency));
        if (restarts) {
            ExpectPlaysTheControls(frequency);
        } else {
            ExpectStopped(frequency);
        }
        window->StopTone();
    }
}

TEST_F(RetuneTest, EveryBoundControlRestartsALoopingSweepWithItsNewValue) {
    ShowSweepPage();
    StartLooped();
    QTest::keyClicks(window->fInit, QStringLiteral("5"));
    ExpectPlaysTheControls("fInit typed");
    window->UpDown4->UpArrow()->click();
    ExpectPlaysTheControls("UpDown4 step");
    window->Amplitude->setFocus();
    window->Amplitude->selectAll();
    QTest::keyClicks(window->Amplitude, QStringLiteral("-12"));
    ExpectPlaysTheControls("Amplitude typed");
    window->Duration->setFocus();
    QTest::keyClick(window->Duration, Qt::Key_Up); // the spinner's key
    EXPECT_EQ(window->Duration->text(), QStringLiteral("4"));
    ExpectPlaysTheControls("Duration step");
    window->WaveForm->setFocus();
    QTest::keyClick(window->WaveForm, Qt::Key_Down);
    EXPECT_EQ(window->WaveForm->currentIndex(), 1);
    ExpectPlaysTheControls("WaveForm chosen");
}

TEST_F(RetuneTest, SpinnerStepOfTheFrequencyRestartsALoopingTone100HzHigherOrLower) {
    StartLooped();
    window->UpDown2->UpArrow()->click();
    EXPECT_EQ(window->fEdit->text(), QStringLiteral("1100"));
    ExpectPlaysTheControls("up");
    EXPECT_EQ(SliderPosition(), 2740);
    window->UpDown2->DownArrow()->click();
    window->UpDown2->DownArrow()->click();
    EXPECT_EQ(window->fEdit->text(), QStringLiteral("900"));
    ExpectPlaysTheControls("down");
}

TEST_F(RetuneTest, LeavingTheFrequencyEditLimitsItsTextAndLeavesTheSlider) {
    const std::pair<const char*, const char*> rows[] = {
        {"25000", "22000"}, {"5", "10"},    {"-300", "10"},  {"", "10"},
        {"xyz", "10"},      {"12ab", "12"}, {"+500", "500"}, {"440", "440"}};
    for (auto [typed, written] : rows) {
        window->fEdit->setFocus();
        window->fEdit->selectAll();
        if (*typed == '\0') {
            QTest::keyClick(window->fEdit, Qt::Key_Delete);
        } else {
            QTest::keyClicks(window->fEdit, QString::fromLatin1(typed));
        }
        const int positionWhileTyped = SliderPosition();
        QTest::keyClick(window->fEdit, Qt::Key_Tab);
        EXPECT_EQ(window->fEdit->text(), QString::fromLatin1(written)) << typed;
        EXPECT_EQ(SliderPosition(), positionWhileTyped) << typed;
    }
    EXPECT_EQ(SliderPosition(), 2342); // 440 Hz
}

// The lenient reading keeps the sign: a stray character after -6 no longer makes it 6.
TEST_F(RetuneTest, LeavingTheAmplitudeLimitsItsTextToTheLevels) {
    const std::pair<const char*, const char*> rows[] = {
        {"6", "0"}, {"-150", "-100"}, {"", "0"}, {"-6 ", "-6"}, {"-6dB", "-6"}, {"-20", "-20"}};
    for (auto [typed, written] : rows) {
        TypeAndLeave(window->Amplitude, QString::fromLatin1(typed));
        EXPECT_EQ(window->Amplitude->text(), QString::fromLatin1(written)) << typed;
    }
}

TEST_F(RetuneTest, LeavingTheAmplitudeWithALimitedTextRestartsAtTheLimit) {
    StartLooped();
    window->Amplitude->setFocus();
    window->Amplitude->selectAll();
    QTest::keyClicks(window->Amplitude, QStringLiteral("-150"));
    QTest::keyClick(window->Amplitude, Qt::Key_Tab);
    EXPECT_EQ(window->Amplitude->text(), QStringLiteral("-100"));
    ExpectPlaysTheControls("limited");
}

TEST_F(RetuneTest, SemitoneButtonsStepTheFrequencyInAFieldOfFive) {
    struct Row {
        const char* text;
        const char* up;   // nullptr: unchanged
        const char* down; // nullptr: unchanged
    };
    const Row rows[] = {
        {"20", "   21", nullptr},    {"440", "  466", "  415"},   {"1000", " 1059", "  944"},
        {"1059", " 1122", " 1000"},  {"10000", "10595", " 9439"}, {"18877", "19999", "17818"},
        {"18878", nullptr, "17818"}, {"20000", nullptr, "18877"}, {"21", "   22", nullptr}};
    BoxAnswerer answerer;
    for (const Row& row : rows) {
        for (Button* button : {window->Button2, window->Button1}) {
            const char* expected = button == window->Button2 ? row.up : row.down;
            window->fEdit->setText(QString::fromLatin1(row.text));
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(window->fEdit->text(), QString::fromLatin1(expected ? expected : row.text))
                << row.text << (button == window->Button2 ? " up" : " down");
        }
    }
    EXPECT_TRUE(answerer.Boxes().empty());
}

TEST_F(RetuneTest, SemitoneErrorsAreShownAndLeaveTheText) {
    const std::tuple<const char*, Button*, const char*> rows[] = {
        {"-3000000000", window->Button2, "Invalid floating point operation"},
        {"3000000000", window->Button1, "Invalid floating point operation"},
        {"1e39", window->Button2, "Floating point overflow"}};
    for (auto [text, button, message] : rows) {
        BoxAnswerer answerer;
        window->fEdit->setText(QString::fromLatin1(text));
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(window->fEdit->text(), QString::fromLatin1(text));
        ASSERT_EQ(answerer.Boxes().size(), 1u) << text;
        EXPECT_EQ(answerer.Boxes()[0].text, QString::fromLatin1(message));
        EXPECT_EQ(answerer.Boxes()[0].title, QStringLiteral("Kelvaro"));
    }
}

TEST_F(RetuneTest, SemitoneRestartsAPlayingToneAndLeavingTheEditDropsTheBlanks) {
    StartLooped();
    QTest::mouseClick(window->Button2, Qt::LeftButton);
    EXPECT_EQ(window->fEdit->text(), QStringLiteral(" 1059"));
    EXPECT_EQ(SliderPosition(), 2724);
    ExpectPlaysTheControls("up");
    TabInto(window->fEdit);
    QTest::keyClick(window->fEdit, Qt::Key_Tab);
    EXPECT_EQ(window->fEdit->text(), QStringLiteral("1059"));
    // The rewrite restarted the looping tone, and the exit then stopped it.
    ExpectStopped("after the exit");
}

TEST_F(RetuneTest, ClickIntoAnyOfTheFiveEditsStopsAPlayingTone) {
    for (Edit* edit :
         {window->fEdit, window->Amplitude, window->Duration, window->fInit, window->fFinal}) {
        if (edit == window->fInit) {
            ShowSweepPage();
        }
        window->OnButton->setFocus();
        StartLooped();
        QTest::mouseClick(edit, Qt::LeftButton);
        ExpectStopped(edit == window->fEdit ? "fEdit" : "another edit");
    }
}

TEST_F(RetuneTest, TabIntoTheFrequencyKeepsTheToneAndEachKeystrokeActs) {
    StartLooped();
    TabInto(window->fEdit);
    EXPECT_TRUE(window->Playing);
    QTest::keyClick(window->fEdit, Qt::Key_1); // over the selected text: 1 Hz stops
    ExpectStopped("first digit");

    window->fEdit->setText(QStringLiteral("100"));
    StartLooped();
    TabInto(window->fEdit);
    QTest::keyClick(window->fEdit, Qt::Key_End);
    QTest::keyClick(window->fEdit, Qt::Key_0);
    EXPECT_EQ(window->fEdit->text(), QStringLiteral("1000"));
    ExpectPlaysTheControls("appended digit");
}

TEST_F(RetuneTest, ClickOnOnWithTheFocusInTheFrequencyRestartsButF5AndEnterStop) {
    StartLooped();
    TabInto(window->fEdit);
    QTest::mouseClick(window->OnButton, Qt::LeftButton);
    ExpectPlaysTheControls("mouse"); // stopped by the exit, started by the click
    for (Qt::Key key : {Qt::Key_F5, Qt::Key_Return}) {
        window->StopTone();
        StartLooped();
        TabInto(window->fEdit);
        QTest::keyClick(window->fEdit, key);
        ExpectStopped(key == Qt::Key_F5 ? "F5" : "Enter");
        EXPECT_TRUE(window->fEdit->hasFocus());
    }
}

TEST_F(RetuneTest, UncheckingLoopRestartsAsATimedToneThatEndsAfterItsDuration) {
    window->Duration->setText(QStringLiteral("1"));
    StartLooped();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(window->Loop, Qt::LeftButton);
    EXPECT_FALSE(window->Loop->isChecked());
    EXPECT_GE(clock.elapsed(), 900);
    ExpectStopped("after its second");
}

TEST_F(RetuneTest, LevelSpinnerRestartsALoopingToneAtTheNewLevel) {
    StartLooped();
    window->UpDown1->DownArrow()->click();
    EXPECT_EQ(window->Amplitude->text(), QStringLiteral("-1"));
    ExpectPlaysTheControls("-1 dB");
}

TEST_F(RetuneTest, LevelSpinnerDuringATimedToneReplaysTheOldLevelForItsWholeDuration) {
    window->Loop->setChecked(false);
    window->Duration->setText(QStringLiteral("1"));
    QString levelDuringReplay;
    bool playingDuringReplay = false;
    QElapsedTimer clock;
    QTimer::singleShot(200, [&] {
        clock.start();
        window->UpDown1->DownArrow()->click();
    });
    QTimer::singleShot(900, [&] {
        levelDuringReplay = window->Amplitude->text();
        playingDuringReplay = window->Playing;
    });
    QTest::mouseClick(window->OnButton, Qt::LeftButton);
    EXPECT_GE(clock.elapsed(), 950);
    EXPECT_EQ(levelDuringReplay, QStringLiteral("0"));
    EXPECT_TRUE(playingDuringReplay);
    EXPECT_EQ(window->Amplitude->text(), QStringLiteral("-1"));
    ExpectStopped("after the replay");
}

// Holding a key or dragging the slider during a timed tone queues restart after restart. They
// nest only a few waits deep, and the newest frequency still plays for its whole duration.
TEST_F(RetuneTest, HundredsOfNestedRestartsStayBoundedAndTheNewestTonePlaysItsFullLength) {
    constexpr int kRestarts = 300;
    BoxAnswerer answerer;
    window->Loop->setChecked(false);
    window->Duration->setText(QStringLiteral("1"));
    int deepest = 0;
    int done = 0;
    int queued = 1;
    QElapsedTimer sinceLast;
    // Each restart queues a few more before it runs, as a held key or a drag queues its events.
    std::function<void()> restart = [&] {
        deepest = std::max(deepest, window->NestedWaits());
        for (int i = 0; i < 4 && queued < kRestarts; ++i, ++queued) {
            QMetaObject::invokeMethod(window, restart, Qt::QueuedConnection);
        }
        if (++done == kRestarts) {
            sinceLast.start();
        }
        window->fEdit->setText(QString::number(1000 + done));
    };
    QTimer::singleShot(100, restart);
    QTest::mouseClick(window->OnButton, Qt::LeftButton);
    EXPECT_EQ(done, kRestarts);
    EXPECT_TRUE(answerer.Boxes().empty());
    EXPECT_LE(deepest, 8);
    EXPECT_GE(deepest, 2);
    EXPECT_GE(sinceLast.elapsed(), 950);
    ExpectStopped("after the newest tone");
    EXPECT_EQ(window->NestedWaits(), 0);
    const QByteArray newest = RenderedFromControls();
    ASSERT_EQ(newest.size(), 88200);
    EXPECT_TRUE(Played().endsWith(newest));
}

// What a handler does after its restart waits for the restarted tone, however deep the restarts
// already nest: the same action sounds the same after none, after enough to reach the bound of
// eight waits, and after many more.
TEST_F(RetuneTest, ActionsAtTheNestingBoundSoundAsTheyDoWithNoRestartsBeforeThem) {
    BoxAnswerer answerer;
    testing::ScriptedFileDialogs dialogs;
    const QString script = folder.filePath(QStringLiteral("two tones.kvs"));
    QFile scriptFile(script);
    ASSERT_TRUE(scriptFile.open(QIODevice::WriteOnly));
    scriptFile.write("tone 440 1 -3 0\r\ntone 880 1 -6 2\r\nend\r\n");
    scriptFile.close();
    struct Action {
        const char* what;
        std::function<void()> act;
        int secondsHeard = 1; // how much of the end of what is played the action decides
    };
    const Action actions[] = {
        // "+1500" is rewritten as "1500", which restarts the tone; it plays its whole length.
        {"leaving the frequency edit",
         [this] {
             window->fEdit->setFocus();
             QTest::keyClick(window->fEdit, Qt::Key_Tab);
         }},
        // The tone replays at the old level, and then the level changes.
        {"the level arrow", [this] { window->UpDown1->DownArrow()->click(); }},
        // The first write restarts the tone, which plays before the other writes.
        {"recalling a memory slot",
         [this] {
             window->OnButton->setFocus();
             QTest::keyClick(window, Qt::Key_F1);
         }},
        // Each line of a script plays its whole tone.
        {"running a script",
         [&] {
             dialogs.Answer(script);
             window->RunScript1->trigger();
         },
         2},
    };
    struct Heard {
        QByteArray lastSeconds;
        QStringList controls;
        int depth = 0;
    };
    // Restarts `restarts` times inside the waits of a timed tone, one inside the other, the last
    // writing "+1500", then takes the action.
    auto hear = [&](const Action& action, int restarts) {
        window->Loop->setChecked(false);
        window->Duration->setText(QStringLiteral("1"));
        window->fEdit->setText(QStringLiteral("1000"));
        window->Amplitude->setText(QStringLiteral("0"));
        window->fInit->setText(QStringLiteral("100"));
        window->fFinal->setText(QStringLiteral("10000"));
        window->WaveForm->setCurrentIndex(0);
        window->SignalType->SetActivePage(0);
        window->Memories[0] = {"300", "600", "1", "-2", 1, false};
        Heard heard;
        // Each step writes into fEdit from inside the wait of the tone the step before restarted.
        std::function<void(int)> restart = [&](int left) {
            QTimer::singleShot(40, [&, left] {
                if (left < 0) {
                    heard.depth = window->NestedWaits();
                    action.act();
                    return;
                }
                restart(left - 1);
                window->fEdit->setText(left > 0 ? QString::number(1100 + left)
                                                : QStringLiteral("+1500"));
            });
        };
        restart(restarts);
        window->OnButtonClick();
        EXPECT_TRUE(WaitFor([&] { return !window->Playing && window->NestedWaits() == 0; }));
        heard.lastSeconds = Played().right(action.secondsHeard * 88200);
        heard.controls =
            QStringList{window->fEdit->text(), window->fInit->text(), window->fFinal->text(),
                        window->Duration->text(), window->Amplitude->text()};
        return heard;
    };
    for (const Action& action : actions) {
        SCOPED_TRACE(action.what);
        const Heard reference = hear(action, 0);
        EXPECT_EQ(reference.depth, 2);
        for (const int restarts : {6, 30}) {
            SCOPED_TRACE(::testing::Message() << restarts << " restarts before");
            const Heard deep = hear(action, restarts);
            EXPECT_EQ(deep.depth, 8);
            EXPECT_TRUE(deep.lastSeconds == reference.lastSeconds);
            EXPECT_EQ(deep.controls, reference.controls);
            ExpectStopped("at the end");
        }
    }
    EXPECT_TRUE(answerer.Boxes().empty());
}

} // namespace
} // namespace kelvaro::ui
