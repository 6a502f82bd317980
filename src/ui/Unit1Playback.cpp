// SPDX-License-Identifier: GPL-3.0-or-later
// Playing the tone from the main window: one block, looped by the device itself.
#include "audio/SoundDeviceError.h"
#include "signal/Synthesis.h"
#include "signal/numeric/Conversions.h"
#include "signal/numeric/ToneRequest.h"
#include "ui/Application.h"
#include "ui/Texts.h"
#include "ui/Unit1.h"
#include "ui/toolkit/Dispatch.h"

#include <QTimer>

namespace kelvaro::ui {
namespace {

// One turn of the wait for a timed tone.
constexpr std::chrono::milliseconds kWaitTurn{50};

// Restarts inside the waits of timed tones nest one wait each; beyond this depth a restarted tone
// is left to the wait it was started from, so that no run of events can exhaust the stack. What
// its handler does after the restart then waits for that wait's end (RunInTurn), so that the
// bound changes nothing the user hears.
constexpr int kMaxNestedWaits = 8;

} // namespace

ToneSettings TGenerator::ControlSettings() const {
    ToneSettings settings;
    settings.ConstantMode = SignalType->currentWidget() == Constant;
    settings.Frequency = fEdit->text().toStdString();
    settings.InitFrequency = fInit->text().toStdString();
    settings.FinalFrequency = fFinal->text().toStdString();
    settings.Duration = Duration->text().toStdString();
    settings.Level = Amplitude->text().toStdString();
    settings.WaveIndex = WaveForm->currentIndex();
    return settings;
}

void TGenerator::GenerateSignal() {
    SynthesizeTone(ReadToneRequest(ControlSettings()), *SignalStream);
}

void TGenerator::PlayBuffer(audio::DeviceId deviceId, const kelvaro::SignalStream& samples,
                            std::uint32_t loopCount) {
    WaveFormat = audio::WaveFormat{};
    audio::FillHeader(
        WaveHeader, samples.Bytes(),
        audio::LoopCountOf(Loop->isChecked(), SignalType->currentWidget() == Constant, loopCount));
    if (samples.Size() == 0) {
        // Nothing to hear: no device is opened, and the tone is over at once.
        WaveHeader.flags |= audio::kHeaderDone;
        return;
    }
    WaveOutHandle.Open(deviceId, WaveFormat);
    WaveOutHandle.Prepare(WaveHeader);
    WaveOutHandle.Write(WaveHeader);
}

void TGenerator::StartTone(ToneWait wait) {
    // The loop count of a timed tone is Duration read leniently; "-1" reads as 4294967295.
    const auto loopCount =
        static_cast<std::uint32_t>(LenientInteger(Duration->text().toStdString()));
    Playing = true;
    SkipRequested = false;
    SignalStream = std::make_unique<kelvaro::SignalStream>();
    // Disabling the focused button would hand the focus on to Amplitude, where the next key
    // would change the level; the button lets it go for the computation and takes it back.
    const bool buttonHadFocus = focusWidget() == OnButton;
    if (buttonHadFocus) {
        OnButton->clearFocus();
    }
    auto enableButton = [&] {
        OnButton->setEnabled(true);
        if (buttonHadFocus) {
            OnButton->setFocus(Qt::OtherFocusReason);
        }
    };
    OnButton->setText(Texts::Wait());
    OnButton->setEnabled(false);
    OnButton->repaint(); // no events are processed while the signal is computed
    try {
        GenerateSignal();
        enableButton();
        PlayBuffer(audio::DeviceId{WaveDevice->currentIndex()}, *SignalStream, loopCount);
    } catch (...) {
        // Back to Stopped, with nothing open; the block never reached a device, so a wait
        // that this call is nested in must find it done.
        WaveHeader.flags |= audio::kHeaderDone;
        SignalStream.reset();
        Playing = false;
        enableButton();
        OnButton->setText(Texts::On());
        throw;
    }
    WaveDevice->setEnabled(false);
    OnButton->setText(Texts::Off());
    if (Loop->isChecked() && WaveOutHandle.IsOpen()) {
        deviceWatch_->start();
        return;
    }
    if (nestedWaits_ >= kMaxNestedWaits && wait == ToneWait::UpToTheBound) {
        // The innermost wait watches the same header, so it waits for this tone and stops it.
        ++tonesLeftToWait_;
        return;
    }
    ++nestedWaits_;
    const std::size_t leftBefore = afterLeftTones_.size();
    do {
        Application::ProcessMessagesFor(kWaitTurn);
    } while (!WaveHeader.IsDone() && !SkipRequested);
    --nestedWaits_;
    if (!WaveOutHandle.Failure().empty()) {
        // The device failed under the tone: what handlers left for this wait's end goes with it.
        afterLeftTones_.resize(leftBefore);
        EndToneOnFailure();
    }
    StopTone();
    while (afterLeftTones_.size() > leftBefore) {
        const std::function<void()> rest = std::move(afterLeftTones_.back());
        afterLeftTones_.pop_back();
        // As the handler's own event: an error in it is shown there and ends only that.
        QueuedEvents queued;
        Dispatch(rest);
    }
}

void TGenerator::RunInTurn(std::vector<std::function<void()>> steps) {
    for (auto step = steps.begin(); step != steps.end(); ++step) {
        const std::uint64_t leftBefore = tonesLeftToWait_;
        const std::size_t pendingBefore = afterLeftTones_.size();
        (*step)();
        if (tonesLeftToWait_ != leftBefore && step + 1 != steps.end()) {
            // After what the handlers inside this step left, as their nested waits would have
            // returned into this step before the next one.
            afterLeftTones_.insert(
                afterLeftTones_.begin() + static_cast<std::ptrdiff_t>(pendingBefore),
                [this, rest = std::vector(step + 1, steps.end())] { RunInTurn(rest); });
            return;
        }
    }
}

void TGenerator::EndToneOnFailure() {
    const std::string failure = WaveOutHandle.Failure();
    if (failure.empty()) {
        return;
    }
    const std::string device = WaveOutHandle.DeviceName();
    StopTone();
    throw SoundDeviceStopped(device, failure);
}

void TGenerator::StopTone() {
    if (!Playing) {
        return;
    }
    deviceWatch_->stop();
    if (WaveOutHandle.IsOpen()) {
        WaveOutHandle.Reset();
        WaveOutHandle.Unprepare(WaveHeader);
        WaveOutHandle.Close();
    }
    SignalStream.reset();
    Playing = false;
    WaveDevice->setEnabled(true);
    OnButton->setText(Texts::On());
}

void TGenerator::OnButtonClick() {
    if (Playing) {
        StopTone();
    } else {
        StartTone();
    }
}

} // namespace kelvaro::ui
