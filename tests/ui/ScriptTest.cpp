// SPDX-License-Identifier: GPL-3.0-or-later
// The script runner from File > Run Script on the null sound device: the lines it plays, the
// progress window's Next and Cancel inside tones and delays, and how a run ends.
#include "UiTesting.h"
#include "signal/formats/TextFile.h"
#include "ui/Application.h"
#include "ui/Unit1.h"
#include "ui/Unit4.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>

namespace kelvaro::ui {
namespace {

// Watches the run from inside its waits: keeps every text the progress label showed and lets the
// test act on what it sees. Ends a run that goes on far longer than any case needs.
class RunWatcher {
public:
    using Step = std::function<void(const QString& label)>;

    explicit RunWatcher(Step step) : step_(std::move(step)) {
        clock_.start();
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (Generator->isEnabled()) {
                return; // no run, or its end
            }
            if (clock_.elapsed() > kGiveUpMs) {
                gaveUp_ = true;
                // Next ends any wait, Cancel the run.
                ScriptPopup->Button2->click();
                ScriptPopup->Button1->click();
                return;
            }
            if (!ScriptPopup->isVisible()) {
                return;
            }
            const QString label = ScriptPopup->Label1->text();
            if (labels_.empty() || labels_.back() != label) {
                labels_.push_back(label);
            }
            if (step_) {
                step_(label);
            }
        });
        timer_.start();
    }

    const QStringList& Labels() const { return labels_; }
    bool GaveUp() const { return gaveUp_; }

private:
    static constexpr int kGiveUpMs = 10000;
    Step step_;
    QTimer timer_;
    QElapsedTimer clock_;
    QStringList labels_;
    bool gaveUp_ = false;
};

class ScriptTest : public testing::MainWindowTest {
protected:
    QString Write(const QByteArray& script) {
        const QString path = folder.filePath(QStringLiteral("script.kvs"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script);
        return path;
    }
    // Runs the script from the menu; returns when the run has ended.
    void Run(const QByteArray& script) {
        dialogs.Answer(Write(script));
        window->RunScript1->trigger();
    }
    QStringList BoxTexts() const {
        QStringList texts;
        for (const auto& box : answerer.Boxes()) {
            texts << box.text;
        }
        return texts;
    }
    // What every end of a run restores.
    void ExpectRestored(bool loop) const {
        EXPECT_EQ(window->Loop->isChecked(), loop);
        EXPECT_TRUE(window->isEnabled());
        EXPECT_FALSE(ScriptPopup->isVisible());
        EXPECT_FALSE(window->Playing);
    }
};

TEST_F(ScriptTest, RunsToneSweepDelayPauseAndRepeatWithNextAndCancel) {
    struct Seen {
        QString frequency, duration, amplitude, start, end;
        int waveForm;
        bool constantPage, loop, windowEnabled;
    };
    std::vector<Seen> tones;
    int passes = 0;
    bool nextInDelay = false;
    RunWatcher watcher([&](const QString& label) {
        if (label == QStringLiteral("Line 1: tone") && window->Playing) {
            ++passes;
            tones.push_back({window->fEdit->text(),
                             window->Duration->text(),
                             window->Amplitude->text(),
                             {},
                             {},
                             window->WaveForm->currentIndex(),
                             window->SignalType->currentWidget() == window->Constant,
                             window->Loop->isChecked(),
                             window->isEnabled()});
            // Next ends the minute-long tone; on the second pass Cancel ends the run.
            (passes == 1 ? ScriptPopup->Button2 : ScriptPopup->Button1)->click();
        } else if (label == QStringLiteral("Line 2: tone") && window->Playing &&
                   tones.size() == 1) {
            tones.push_back({window->fEdit->text(),
                             window->Duration->text(),
                             window->Amplitude->text(),
                             {},
                             {},
                             window->WaveForm->currentIndex(),
                             true,
                             false,
                             false});
            ScriptPopup->Button2->click();
        } else if (label == QStringLiteral("Line 3: sweep") && window->Playing &&
                   tones.size() == 2) {
            tones.push_back({{},
                             window->Duration->text(),
                             window->Amplitude->text(),
                             window->fInit->text(),
                             window->fFinal->text(),
                             window->WaveForm->currentIndex(),
                             window->SignalType->currentWidget() == window->Constant,
                             false,
                             false});
        } else if (label == QStringLiteral("Line 4: delay") && !nextInDelay) {
            nextInDelay = true;
            ScriptPopup->Button2->click(); // the hour-long delay ends at this step
        }
    });
    Run("tone 1000 60 -6 1\r\n"
        "tone 440\n"
        "sweep 200 400 1 -3 2 extra words\r"
        "delay 3600\r\n"
        "pause now\r\n"
        "repeat\r\n"
        "end\r\n");

    EXPECT_FALSE(watcher.GaveUp());
    // The repeat line waits for nothing, so the watcher may or may not see it.
    QStringList labels = watcher.Labels();
    labels.removeAll(QStringLiteral("Line 6: repeat"));
    EXPECT_EQ(labels, (QStringList{"Line 1: tone", "Line 2: tone", "Line 3: sweep", "Line 4: delay",
                                   "Line 5: pause", "Line 1: tone"}))
        << watcher.Labels().join(", ").toStdString();
    EXPECT_EQ(BoxTexts(), QStringList{"Pause in script. Press OK to continue"});
    ASSERT_EQ(tones.size(), 4u);
    EXPECT_EQ(tones[0].frequency, QStringLiteral("1000"));
    EXPECT_EQ(tones[0].duration, QStringLiteral("60"));
    EXPECT_EQ(tones[0].amplitude, QStringLiteral("-6"));
    EXPECT_EQ(tones[0].waveForm, 1);
    EXPECT_TRUE(tones[0].constantPage);
    EXPECT_FALSE(tones[0].loop);
    EXPECT_FALSE(tones[0].windowEnabled);
    // The missing arguments keep the words of the line before.
    EXPECT_EQ(tones[1].frequency, QStringLiteral("440"));
    EXPECT_EQ(tones[1].duration, QStringLiteral("60"));
    EXPECT_EQ(tones[1].amplitude, QStringLiteral("-6"));
    EXPECT_EQ(tones[1].waveForm, 1);
    EXPECT_EQ(tones[2].start, QStringLiteral("200"));
    EXPECT_EQ(tones[2].end, QStringLiteral("400"));
    EXPECT_EQ(tones[2].duration, QStringLiteral("1"));
    EXPECT_EQ(tones[2].amplitude, QStringLiteral("-3"));
    EXPECT_EQ(tones[2].waveForm, 2);
    EXPECT_FALSE(tones[2].constantPage);
    EXPECT_EQ(passes, 2);
    ExpectRestored(true);
}

TEST_F(ScriptTest, RunsEndWithTheirMessages) {
    struct Row {
        std::string script;
        bool loop;
        const char* lastLabel; // nullptr: the run ended before any line
        QStringList boxes;
    };
    const Row rows[] = {
        {"end", true, "Line 1: end", {}},
        {"end\n", false, "Line 1: end", {}},
        {"", true, "Line 1: ", {"Invalid command in line1"}},
        {"Tone 440 1 0 0\r\nend\r\n", true, "Line 1: Tone", {"Invalid command in line1"}},
        {" tone 440 1 0 0\r\nend\r\n", true, "Line 1: ", {"Invalid command in line1"}},
        {"delay 0\r\ndelay -5\r\ndelay $0\r\n", true, "Line 4: ", {"Invalid command in line4"}},
        {"end\x1Atone", true, "Line 1: end", {}},
        // A line longer than any command is none, whatever it starts with.
        {"delay 0\r\ntone 440 1 0 0 " + std::string(kLongestTextLine, 'x') + "\r\nend\r\n",
         true,
         "Line 2: ",
         {"Invalid command in line2"}},
        // The waveform index has no word yet, and then a word that is no number.
        {"tone 440 1 0\r\nend\r\n", true, "Line 1: tone", {"'' is not a valid integer value"}},
        {"tone 440 1 0 x1\r\n", false, "Line 1: tone", {"'x1' is not a valid integer value"}},
        {"sweep 100 200 1 0 $\r\n", true, "Line 1: sweep", {"'$' is not a valid integer value"}},
        {"delay two\r\n", true, "Line 1: delay", {"'two' is not a valid integer value"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        window->Loop->setChecked(row.loop);
        ScriptPopup->Label1->clear();
        const auto boxesBefore = static_cast<qsizetype>(answerer.Boxes().size());
        RunWatcher watcher(nullptr);
        Run(QByteArray::fromStdString(row.script));
        EXPECT_FALSE(watcher.GaveUp());
        EXPECT_EQ(ScriptPopup->Label1->text(), QString::fromLatin1(row.lastLabel));
        EXPECT_EQ(BoxTexts().mid(boxesBefore), row.boxes);
        ExpectRestored(row.loop);
    }
}

// A word that is no number is named in its message byte for byte: an 8-bit byte as its
// character, and a NUL byte as one character of the text, which goes on after it.
TEST_F(ScriptTest, WordsThatAreNoNumbersAreNamedInFullWhateverBytesTheyHold) {
    using namespace std::string_literals;
    const QString nul(QChar(0));
    const std::pair<std::string, QString> rows[] = {
        {"tone 440 1 0 1\xE9\r\n"s, QStringLiteral("'1\u00E9' is not a valid integer value")},
        {"delay 2\xFF\r\n"s, QStringLiteral("'2\u00FF' is not a valid integer value")},
        {"tone 440 1 0 1\0z\r\n"s, "'1" + nul + "z' is not a valid integer value"},
        {"sweep 100 200 1 0 \0\r\n"s, "'" + nul + "' is not a valid integer value"},
        // The frequency goes through its edit, and the synthesis names it from there.
        {"tone 4\0\xE9 1 0 0\r\n"s, "'4" + nul + "\u00E9' is not a valid integer value"},
    };
    for (const auto& [script, message] : rows) {
        SCOPED_TRACE(QByteArray::fromStdString(script).toHex().toStdString());
        const auto boxesBefore = static_cast<qsizetype>(answerer.Boxes().size());
        Run(QByteArray::fromStdString(script));
        EXPECT_EQ(BoxTexts().mid(boxesBefore), QStringList{message});
        ExpectRestored(true);
    }
}

TEST_F(ScriptTest, AScriptThatCannotBeReadIsShownAndTheWindowRestored) {
    dialogs.Answer(folder.filePath(QStringLiteral("missing.kvs")));
    window->RunScript1->trigger();
    EXPECT_EQ(BoxTexts(), QStringList{"File not found"});
    ExpectRestored(true);
}

TEST_F(ScriptTest, CancelEndsADelayAtItsNextStepAndNextCutsOnlyTheCurrentDelay) {
    int delaysSeen = 0;
    RunWatcher watcher([&](const QString& label) {
        if (label == QStringLiteral("Line 1: delay") && delaysSeen == 0) {
            delaysSeen = 1;
            ScriptPopup->Button2->click();
        } else if (label == QStringLiteral("Line 2: delay") && delaysSeen == 1) {
            // The second delay has begun; it is still running at the next look, since Next
            // was for the first delay only.
            delaysSeen = 2;
        } else if (label == QStringLiteral("Line 2: delay") && delaysSeen == 2) {
            ScriptPopup->Button1->click();
        }
    });
    Run("delay 3600\r\ndelay 2147483647\r\nend\r\n");
    EXPECT_FALSE(watcher.GaveUp());
    EXPECT_EQ(delaysSeen, 2);
    EXPECT_EQ(watcher.Labels(), (QStringList{"Line 1: delay", "Line 2: delay"}));
    EXPECT_EQ(ScriptPopup->Label1->text(), QStringLiteral("Line 2: delay"));
    EXPECT_TRUE(answerer.Boxes().empty());
    ExpectRestored(true);
}

// The window manager may close the progress window, which asks for no close box: that is
// Cancel, in a tone as in a delay, and the run ends after its current line.
TEST_F(ScriptTest, ClosingTheProgressWindowIsCancel) {
    for (const char* line : {"tone 440 30 0 0", "delay 3600"}) {
        SCOPED_TRACE(line);
        bool closed = false;
        RunWatcher watcher([&](const QString&) {
            if (!closed) {
                closed = true;
                ScriptPopup->close();
            }
        });
        Run(QByteArray(line) + "\r\nend\r\n");
        EXPECT_FALSE(watcher.GaveUp());
        EXPECT_EQ(watcher.Labels(), QStringList{QStringLiteral("Line 1: ") +
                                                QString::fromLatin1(line).section(' ', 0, 0)});
        EXPECT_TRUE(answerer.Boxes().empty());
        ExpectRestored(true);
    }
}

// A close request on the greyed-out main window while a script runs (its frame's close box
// through the window system), in a delay or while a pause box waits, is refused: the window
// stays and the run goes on to its end.
TEST_F(ScriptTest, ClosingTheMainWindowDuringARunIsRefused) {
    for (const char* line : {"delay 1", "pause"}) {
        SCOPED_TRACE(line);
        const int boxesBefore = static_cast<int>(answerer.Boxes().size());
        bool requested = false;
        RunWatcher watcher([&](const QString& label) {
            const bool inPause = QApplication::activeModalWidget() != nullptr;
            if (!requested && label.startsWith(QStringLiteral("Line 1:")) &&
                inPause == (QByteArray(line) == "pause")) {
                requested = true;
                window->windowHandle()->close();
                EXPECT_TRUE(window->isVisible());
            }
        });
        Run(QByteArray(line) + "\r\ndelay 1\r\nend\r\n");
        EXPECT_TRUE(requested);
        EXPECT_FALSE(watcher.GaveUp());
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(watcher.Labels().contains(QStringLiteral("Line 2: delay")));
        EXPECT_EQ(answerer.Boxes().size() - static_cast<std::size_t>(boxesBefore),
                  QByteArray(line) == "pause" ? 1u : 0u);
        ExpectRestored(true);
    }
    // Once the run has ended, the window closes again.
    window->windowHandle()->close();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ScriptTest, CancelEndsAScriptThatOnlyRepeats) {
    int turns = 0;
    RunWatcher watcher([&](const QString&) {
        if (++turns == 3) {
            ScriptPopup->Button1->click();
        }
    });
    Run("repeat\r\n");
    EXPECT_FALSE(watcher.GaveUp());
    EXPECT_EQ(watcher.Labels(), QStringList{"Line 1: repeat"});
    ExpectRestored(true);
}

TEST_F(ScriptTest, RunScriptStopsAToneBeforeItsDialog) {
    window->Loop->setChecked(true);
    window->OnButtonClick();
    ASSERT_TRUE(window->Playing);
    dialogs.Cancel();
    QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(window->Playing);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].DialogKind, FileDialog::Kind::Open);
    EXPECT_EQ(dialogs.Shown()[0].DefaultExt, QString());
    EXPECT_EQ(dialogs.Shown()[0].Filter, QStringLiteral("KVR Script|*.kvs|All Files|*.*"));
    EXPECT_FALSE(ScriptPopup->isVisible());
    EXPECT_TRUE(answerer.Boxes().empty());
}

TEST(ScriptPopupLayout, HoldsCancelNextAndACentredLabel) {
    Application application;
    application.CreateForms();
    const Layout layout;
    EXPECT_EQ(ScriptPopup->Button1->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(ScriptPopup->Button1->geometry(), layout.Rect(22, 9, 75, 24));
    EXPECT_EQ(ScriptPopup->Button2->text(), QStringLiteral("Next"));
    EXPECT_EQ(ScriptPopup->Button2->geometry(), layout.Rect(114, 9, 76, 24));
    EXPECT_EQ(ScriptPopup->Label1->geometry(), layout.Rect(23, 39, 165, 16));
    EXPECT_EQ(ScriptPopup->Label1->alignment(), Qt::Alignment(Qt::AlignCenter));
    EXPECT_TRUE(ScriptPopup->Label1->text().isEmpty());
    EXPECT_FALSE(ScriptPopup->isVisible());
}

} // namespace
} // namespace kelvaro::ui
