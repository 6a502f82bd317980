// SPDX-License-Identifier: GPL-3.0-or-later
// The script runner: a text file of tone, sweep, pause, delay, repeat and end lines, run from
// its first line with the progress window shown.
#include "signal/Errors.h"
#include "signal/formats/ScriptLine.h"
#include "signal/formats/TextFile.h"
#include "signal/numeric/Conversions.h"
#include "ui/Application.h"
#include "ui/Unit1.h"
#include "ui/Unit4.h"
#include "ui/toolkit/Bytes.h"
#include "ui/toolkit/MenuItem.h"
#include "ui/toolkit/MessageBox.h"

#include <QLabel>
#include <algorithm>
#include <optional>

namespace kelvaro::ui {
namespace {

// One step of a delay.
constexpr std::chrono::milliseconds kDelayStep{100};
constexpr std::int32_t kDelayStepsPerSecond = 10;
// The longest delay whose count of steps fits in 32 bits; longer ones are taken as this.
constexpr std::int32_t kLongestDelaySeconds = 214748364;

// A script's word as an integer, read as the controls' texts are read: a word that is no number
// is named in its error as it would stand in an edit, every byte one character.
std::int32_t IntegerOf(const std::string& word) {
    return StrictInteger(Latin1Text(word).toStdString());
}

// The steps a delay of this many seconds takes; 0 for none.
std::int32_t DelaySteps(const std::string& argument) {
    const std::int32_t seconds = std::min(IntegerOf(argument), kLongestDelaySeconds);
    return seconds > 0 ? seconds * kDelayStepsPerSecond : 0;
}

} // namespace

void TGenerator::BindScriptHandlers() {
    BindMenuClick(RunScript1, [this] { RunScript1Click(); });
}

void TGenerator::RunScript1Click() {
    StopTone();
    if (OpenDialog2.Execute()) {
        ExecuteScript(FileNameBytes(OpenDialog2.FileName));
    }
}

void TGenerator::ExecuteScript(const std::string& path) {
    const bool savedLoop = Loop->isChecked();
    setEnabled(false);
    scriptRunning_ = true;
    ScriptPopup->show();
    // What the run restores at its end, whether it ends normally or by an error.
    auto finish = [&] {
        Loop->setChecked(savedLoop);
        scriptRunning_ = false;
        setEnabled(true);
        ScriptPopup->hide();
    };
    try {
        // Read line by line: the file is open for the run, and only its current line is held.
        TextReader reader = OpenTextFile(path);
        Tokens tokens;
        int lineNumber = 0;
        do {
            // A line too long for any command reads as no command at all.
            const std::optional<std::string> line = reader.ReadLine();
            ++lineNumber;
            SplitScriptLine(line.value_or(""), tokens);
            ScriptPopup->Label1->setText(QStringLiteral("Line %1: ").arg(lineNumber) +
                                         Latin1Text(tokens[0]));
            const std::string& command = tokens[0];
            if (command == "tone") {
                Loop->setChecked(false);
                SignalType->SetActivePage(SignalType->indexOf(Constant));
                fEdit->setText(Latin1Text(tokens[1]));
                Duration->setText(Latin1Text(tokens[2]));
                Amplitude->setText(Latin1Text(tokens[3]));
                WaveForm->setCurrentIndex(IntegerOf(tokens[4]));
                // Each line lasts its tone, also in a run started inside waits at the nesting
                // bound; no run starts inside another (this window is disabled meanwhile), so
                // its waits go one deeper at most.
                StartTone(ToneWait::Always);
            } else if (command == "sweep") {
                Loop->setChecked(false);
                SignalType->SetActivePage(SignalType->indexOf(Sweep));
                fInit->setText(Latin1Text(tokens[1]));
                fFinal->setText(Latin1Text(tokens[2]));
                Duration->setText(Latin1Text(tokens[3]));
                Amplitude->setText(Latin1Text(tokens[4]));
                WaveForm->setCurrentIndex(IntegerOf(tokens[5]));
                StartTone(ToneWait::Always);
            } else if (command == "pause") {
                ShowMessage(QStringLiteral("Pause in script. Press OK to continue"));
            } else if (command == "delay") {
                SkipRequested = false;
                // An argument that is no number fails after the first step, as every step
                // converts it anew; one of 0 or less does not wait at all.
                bool waits = true;
                try {
                    waits = DelaySteps(tokens[1]) > 0;
                } catch (const ConvertError&) {
                }
                for (std::int32_t steps = 0; waits;) {
                    Application::ProcessMessagesFor(kDelayStep);
                    ++steps;
                    // Cancel hides the window: the delay ends with this step too.
                    waits =
                        !SkipRequested && ScriptPopup->isVisible() && steps < DelaySteps(tokens[1]);
                }
            } else if (command == "repeat") {
                reader = OpenTextFile(path);
                lineNumber = 0;
                // A script that only repeats would otherwise never let Cancel be clicked.
                Application::ProcessMessages();
            } else if (command == "end") {
                ScriptPopup->hide();
            } else {
                ShowMessage(QStringLiteral("Invalid command in line%1").arg(lineNumber));
                ScriptPopup->hide();
            }
        } while (ScriptPopup->isVisible());
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

} // namespace kelvaro::ui
