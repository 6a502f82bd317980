// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/WaveOut.h"
#include "signal/formats/PresetFile.h"
#include "signal/numeric/Semitone.h"
#include "signal/numeric/ToneRequest.h"
#include "signal/stream/SignalStream.h"
#include "ui/toolkit/Controls.h"
#include "ui/toolkit/FileDialog.h"
#include "ui/toolkit/Layout.h"

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QCloseEvent;
class QTimer;

namespace kelvaro::ui {

class UpDown;

// The main window: the settings of a tone as texts in its controls, the menu, and the handlers
// of start-up, closing and the commands. Its members are grouped by the file that defines them:
//   Unit1.cpp          the controls, menus and dialogs it builds; start-up, showing and closing
//   Unit1Playback.cpp  ON/OFF and F5: the tone the controls describe, generated and played, and
//                      the waits of timed tones that later handlers run nested in
//   Unit1Export.cpp    File > Save Tone As
//   Unit1Input.cpp     the input rules of the edits, spinners and semitone buttons, and showing
//                      and hiding the frequency slider window
//   Unit1Memory.cpp    the four memory slots and the preset files: the buttons, Tools > Recall and
//                      Store, File > Load and Save Sweep Settings
//   Unit1Script.cpp    File > Run Script
//   Unit1About.cpp     the Help menu, and the about box that holds this window disabled
class TGenerator : public QMainWindow {
public:
    // Unit1.cpp: construction, start-up and closing.
    TGenerator();
    void FormCreate();
    void FormClose();
    void Exit1Click();
    const Layout& WindowLayout() const { return layout_; }

    // Unit1.cpp: the controls and menus. The page control: which mode the settings describe.
    QWidget* Constant;
    QWidget* Sweep;
    PageControl* SignalType;

    // Page Constant.
    QLabel* Label3;
    QLabel* Label4;
    QLabel* WaveFormCaption; // the unnamed "Wave Form:" caption
    QLabel* Label2;
    QLabel* Label12;
    QLabel* Label11;
    QLabel* Label16;
    Edit* fEdit;
    UpDown* UpDown2;
    Button* Button1;
    Button* Button2;

    // Page Sweep.
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label1;
    QLabel* Label13;
    QLabel* Label14;
    QLabel* Label15;
    QLabel* Label10;
    Edit* fInit;
    UpDown* UpDown3;
    Edit* fFinal;
    UpDown* UpDown4;
    Button* Mem1;
    Button* Mem2;
    Button* Memory3;
    Button* Memory4;

    // Shared by both pages.
    Button* OnButton;
    Edit* Amplitude;
    UpDown* UpDown1;
    ComboBox* WaveForm;
    ComboBox* WaveDevice;
    Edit* Duration;
    UpDown* UpDown5;
    CheckBox* Loop;

    // Main menu.
    QMenu* File1;
    QAction* SaveWaveFile1;
    QAction* LoadSweepSettings1;
    QAction* SaveSweepSettingsAs1;
    QAction* RunScript1;
    QAction* Exit1;
    QMenu* Recall1;
    QAction* FreqSlider1;
    QAction* Memory11;
    QAction* Memory21;
    QAction* Memory31;
    QAction* Memory41;
    QAction* StoreMemory11;
    QAction* Recall2;
    QAction* StoreMemory31;
    QAction* StoreMemory41;
    QAction* OnOff1;
    QMenu* About1;
    QAction* Help1;
    QAction* About2;

    // Pop-up menus of the memory buttons.
    QMenu* PopupMenu1;
    QMenu* PopupMenu2;
    QMenu* PopupMenu3;
    QMenu* PopupMenu4;
    QAction* Store;
    QAction* Store2;
    QAction* Store3;
    QAction* Store4;

    // The file dialogs: the tone's PCM file, the preset files, the script.
    FileDialog SaveDialog1;
    FileDialog SaveDialog2;
    FileDialog OpenDialog1;
    FileDialog OpenDialog2;

    // Unit1Playback.cpp: playback of the tone the controls describe.
    void OnButtonClick();
    // Stops the tone and releases device and stream; nothing when nothing plays.
    void StopTone();
    // The settings that the controls describe, as the generation reads them.
    ToneSettings ControlSettings() const;
    // How many waits of timed tones are running, one inside another.
    int NestedWaits() const { return nestedWaits_; }

    // The playback state. Handlers run nested inside the wait of a timed tone (StartTone), and
    // these flags are how they and the wait meet: a nested StopTone resets the device, which
    // marks the block done and so ends the wait; a nested StartTone re-fills the header and
    // waits for its own tone, after which every outer wait finds the block done.
    bool Playing = false;
    bool SkipRequested = false;
    std::unique_ptr<kelvaro::SignalStream> SignalStream;
    // Lent to the device from Prepare to Unprepare, so it stays at this one place.
    audio::WaveHeader WaveHeader;
    audio::WaveFormat WaveFormat;
    // Declared after the block it plays, so that it is closed before the block goes.
    audio::WaveOut WaveOutHandle;

    // Unit1Export.cpp: the signal of the current settings saved as a PCM file.
    void SaveWaveFile1Click();

    // Unit1Input.cpp: how edits, spinners and the semitone buttons retune a playing tone.
    void fEditChange();
    void fEditExit();
    void AmplitudeExit();
    void UpDown1Changing(bool& allowChange);
    void fInitClick();
    void Button2Click();
    void Button1Click();
    // Showing and hiding the frequency slider window.
    void FreqSlider1Click();
    void SignalTypeChange();

    // Unit1Memory.cpp: four sweep settings kept at hand, saved to and loaded from preset files.
    kelvaro::Memories Memories;
    void Mem1Click();
    void Mem2Click();
    void Memory3Click();
    void Memory4Click();
    void StoreClick();
    void Store2Click();
    void Store3Click();
    void Store4Click();
    void SaveSweepSettingsAs1Click();
    void LoadSweepSettings1Click();
    // Replaces the four slots with those of the file, or leaves them all as they were. `path`
    // is the name's bytes as the system's file functions take them.
    void LoadPresetFile(const std::string& path);

    // Unit1Script.cpp: runs the script file to its end, with the progress window shown and this
    // window disabled. `path` is the name's bytes as the system's file functions take them.
    void ExecuteScript(const std::string& path);
    void RunScript1Click();

    // Unit1About.cpp: the Help menu.
    void About1Click();
    void Help1Click();

protected:
    // Unit1.cpp.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Unit1About.cpp.
    void changeEvent(QEvent* event) override;

private:
    // Unit1.cpp.
    void BuildPages();
    void BuildSharedControls();
    // What a screen reader reads of the controls: their captions.
    void NameControls();
    void BuildMenu();
    void BuildPopupMenus();
    void SetTabOrder();

    Layout layout_;
    bool shownBefore_ = false;

    // Unit1Playback.cpp.
    // Whether a StartTone at the nesting bound may leave its timed tone to the wait it runs in.
    enum class ToneWait { UpToTheBound, Always };
    // Generates the signal and plays it; for a timed tone returns when it has ended or has been
    // stopped, for a looped tone at once. Called only when nothing plays. Beyond the nesting
    // bound a timed tone is left to the innermost wait, unless `wait` is Always.
    void StartTone(ToneWait wait = ToneWait::UpToTheBound);
    void PlayBuffer(audio::DeviceId deviceId, const kelvaro::SignalStream& samples,
                    std::uint32_t loopCount);
    // Reads the controls of the active page into SignalStream.
    void GenerateSignal();
    // Runs the steps of a handler one after the other, each after the tone that the one before
    // it started has ended, as a nested wait would: where a step's restart is left to the
    // innermost wait at the nesting bound, the steps after it run when that wait ends.
    void RunInTurn(std::vector<std::function<void()>> steps);
    // A tone whose device failed while playing is stopped, and the failure raised.
    void EndToneOnFailure();

    int nestedWaits_ = 0;
    // Looks after a looped tone, which no wait watches, for a device that fails under it.
    QTimer* deviceWatch_;
    // Counts the timed tones left to the innermost wait at the nesting bound.
    std::uint64_t tonesLeftToWait_ = 0;
    // The rest of the handlers whose tones were left to a wait; each wait runs those added while
    // it ran, the newest first, when it ends, as the nested waits would have returned.
    std::vector<std::function<void()>> afterLeftTones_;

    // Unit1Input.cpp.
    void BindInputHandlers();
    void RestartTone();
    void StepSemitone(SemitoneDirection direction);

    // Unit1Memory.cpp.
    void BindMemoryHandlers();
    void StoreMemory(int slot);
    // Shows the Sweep page, then writes the slot into its controls; a playing tone retunes.
    void RecallMemory(int slot);

    // Unit1Script.cpp.
    void BindScriptHandlers();
    // From the start of a run to its end, however it ends; the window refuses to close meanwhile.
    bool scriptRunning_ = false;
};

} // namespace kelvaro::ui
