// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its layout, start-up and closing.
#include "ui/Unit1.h"

#include "audio/SoundDeviceError.h"
#include "shell/FileTypes.h"
#include "shell/SettingsKey.h"
#include "ui/Application.h"
#include "ui/Texts.h"
#include "ui/Unit4.h"
#include "ui/toolkit/Accessibility.h"
#include "ui/toolkit/Dispatch.h"
#include "ui/toolkit/MenuItem.h"
#include "ui/toolkit/MessageBox.h"
#include "ui/toolkit/Screen.h"
#include "ui/toolkit/Shortcuts.h"
#include "ui/toolkit/UpDown.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace kelvaro::ui {
namespace {

// The captions drawn in 15-pixel black text.
constexpr int kCaptionFontPixels = 15;

// Black text while the window takes input; disabled, the style's grey, as every other control.
void SetEnabledTextColour(QWidget* widget, QPalette::ColorRole role) {
    // Starts from the widget's own palette, so that the other roles and the disabled group keep
    // their colours.
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, role, Qt::black);
    }
    widget->setPalette(palette);
}

QLabel* MakeLabel(QWidget* parent, const Layout& layout, const char* caption, int left, int top,
                  bool large = false) {
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    // The font is set before the label is placed, since the size its text needs depends on it.
    if (large) {
        label->setFont(layout.Font(kCaptionFontPixels));
        SetEnabledTextColour(label, QPalette::WindowText);
    }
    layout.PlaceAutoSized(label, left, top);
    return label;
}

// The place is in layout units, as in the other makers; Layout turns it into the widget's
// geometry. Texts and hints are read as Latin-1.
Edit* MakeEdit(QWidget* parent, const Layout& layout, const char* text, QRect place,
               const char* hint, bool large = false) {
    auto* edit = new Edit(parent);
    if (large) {
        edit->setFont(layout.Font(kCaptionFontPixels));
        SetEnabledTextColour(edit, QPalette::Text);
    }
    edit->setText(QString::fromLatin1(text));
    layout.Place(edit, place.x(), place.y(), place.width(), place.height());
    edit->setToolTip(QString::fromLatin1(hint));
    return edit;
}

// The position must agree with the text its edit was made with, as it does in every call here:
// 1000 for fEdit, 100 for fInit, 10000 for fFinal, 0 for Amplitude and 3 for Duration.
UpDown* MakeUpDown(QWidget* parent, const Layout& layout, Edit* associate, QRect place, int min,
                   int max, int increment, int position, const char* hint) {
    auto* upDown = new UpDown(parent, associate, min, max, increment, position);
    layout.Place(upDown, place.x(), place.y(), place.width(), place.height());
    upDown->setToolTip(QString::fromLatin1(hint));
    return upDown;
}

Button* MakeButton(QWidget* parent, const Layout& layout, const char* caption, QRect place,
                   const char* hint) {
    auto* button = new Button(QString::fromLatin1(caption), parent);
    layout.Place(button, place.x(), place.y(), place.width(), place.height());
    button->setToolTip(QString::fromLatin1(hint));
    return button;
}

// How often a looped tone's device is looked after; a wait for a timed tone turns as often.
constexpr int kDeviceWatchMs = 50;

constexpr const char* kMemoryHint = "Recall Stored Sweep Settings (Right-click to Store)";
// The 100 in this text repeats the increment passed to the three frequency up-downs; a change to
// one needs the other.
constexpr const char* kFrequencyStepHint = "Change the Frequency in 100Hz Steps";

} // namespace

// Builds the window and its controls only; the device list, the memories and the settings key wait
// for FormCreate. CustomizeWindowHint drops the default frame buttons, so only the title, system
// menu and close button named here are asked for.
TGenerator::TGenerator()
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                               Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Generator"));
    setWindowTitle(QStringLiteral("Kelvaro V2.0"));
    setFont(layout_.Font(Layout::kWindowFontPixels));
    // Only configured here; the constructor does not start it.
    deviceWatch_ = new QTimer(this);
    deviceWatch_->setInterval(kDeviceWatchMs);
    connect(deviceWatch_, &QTimer::timeout, this, [this] {
        Dispatch([this] {
            // A tick acts only when a tone is marked as playing and its header reports that it is
            // done. EndToneOnFailure runs first; if it throws, StopTone is skipped in this tick
            // and the error goes to Dispatch rather than into Qt's event loop.
            if (Playing && WaveHeader.IsDone()) {
                EndToneOnFailure();
                StopTone();
            }
        });
    });

    auto* client = new QWidget(this);
    // The client area is fixed at 356 by 241 layout units and the page control fills it; the
    // window's final size follows from this.
    client->setFixedSize(layout_.Scaled(356), layout_.Scaled(241));
    setCentralWidget(client);

    SignalType = new PageControl(client);
    // The tab strip of the layout: its text height and a margin of 8, so that each caption on a
    // page stands just above the shared control it names.
    SignalType->SetTabHeight(layout_.Scaled(24));
    layout_.Place(SignalType, 0, 0, 356, 241);
    // The pages are made without a parent; addTab below puts them into the page control.
    Constant = new QWidget;
    Sweep = new QWidget;
    SignalType->addTab(Constant, QStringLiteral("Constant Tone"));
    SignalType->addTab(Sweep, QStringLiteral("Sweep"));

    // The order matters: NameControls and SetTabOrder use controls from both build steps, and the
    // Bind calls come last, when the controls, menu items and popup actions all exist.
    BuildPages();
    BuildSharedControls();
    NameControls();
    BuildMenu();
    BuildPopupMenus();
    SetTabOrder();
    BindInputHandlers();
    BindMemoryHandlers();
    BindScriptHandlers();

    SaveDialog1 = {FileDialog::Kind::Save, QStringLiteral("pcm"), QStringLiteral("signal.pcm"),
                   QStringLiteral("PCM-Data|*.pcm")};
    // This dialog and OpenDialog1 share the extension kvr and its filter, so what one saves the
    // other lists.
    SaveDialog2 = {
        FileDialog::Kind::Save, QStringLiteral("kvr"), {}, QStringLiteral("KVR presets|*.kvr")};
    OpenDialog1 = {
        FileDialog::Kind::Open, QStringLiteral("kvr"), {}, QStringLiteral("Kelvaro Presets|*.kvr")};
    OpenDialog2 = {
        FileDialog::Kind::Open, {}, {}, QStringLiteral("KVR Script|*.kvs|All Files|*.*")};

    new DefaultButton(this, OnButton);
    // The size is taken once the menu bar and the client area exist, then frozen. Done before
    // BuildMenu, it would leave out the menu bar's height.
    adjustSize();
    setFixedSize(size());
}

// The captions for amplitude, wave form, device and duration are made once on each page, at the
// same coordinates, because the controls they name are shared and stay in place when the page
// changes.
void TGenerator::BuildPages() {
    const Layout& l = layout_;
    QWidget* page = Constant;
    Label3 = MakeLabel(page, l, "Frequency:", 18, 10, true);
    Label4 = MakeLabel(page, l, "Hz", 98, 34, true);
    WaveFormCaption = MakeLabel(page, l, "Wave Form:", 135, 122);
    Label2 = MakeLabel(page, l, "Amplitude:", 18, 122);
    // Page coordinates start below the 24-unit tab strip, client coordinates at its top: y 143
    // here is 167 in the client, the top of the Amplitude edit. Moving a shared control means
    // moving its captions on both pages.
    Label12 = MakeLabel(page, l, "dB", 100, 143);
    Label11 = MakeLabel(page, l, "Wave Device:", 18, 71);
    Label16 = MakeLabel(page, l, "Duration:", 238, 10);
    fEdit = MakeEdit(page, l, "1000", {16, 30, 60, 24}, "Set the Signal Frequency here", true);
    UpDown2 =
        MakeUpDown(page, l, fEdit, {76, 30, 19, 24}, 10, 20000, 100, 1000, kFrequencyStepHint);
    Button1 = MakeButton(page, l, "Semi tone down", {121, 44, 104, 24},
                         "Decrease the Frequency by 1 semi tone (to nearest Hz)");
    Button2 = MakeButton(page, l, "Semi tone up", {121, 14, 104, 25},
                         "Increase the Frequency by 1 semi tone (to nearest Hz)");

    page = Sweep;
    Label5 = MakeLabel(page, l, "Initial Frequency:", 15, 10, true);
    Label6 = MakeLabel(page, l, "Hz", 98, 34, true);
    Label7 = MakeLabel(page, l, "Final Frequency:", 128, 10, true);
    Label8 = MakeLabel(page, l, "Hz", 207, 34, true);
    Label1 = MakeLabel(page, l, "Wave Device:", 18, 71);
    Label13 = MakeLabel(page, l, "Amplitude:", 18, 122);
    Label14 = MakeLabel(page, l, "dB", 100, 143);
    Label15 = MakeLabel(page, l, "Wave Form:", 135, 122);
    Label10 = MakeLabel(page, l, "Duration:", 238, 10);
    fInit = MakeEdit(page, l, "100", {16, 30, 60, 24}, "Set the Sweep Start Frequency here");
    // The sweep's arrows reach 22050, half of kSampleRate, while those of the constant tone stop
    // at 20000.
    UpDown3 = MakeUpDown(page, l, fInit, {76, 30, 19, 24}, 10, 22050, 100, 100, kFrequencyStepHint);
    fFinal = MakeEdit(page, l, "10000", {128, 30, 60, 24}, "Set the Sweep Final Frequency here");
    UpDown4 =
        MakeUpDown(page, l, fFinal, {188, 30, 19, 24}, 10, 22050, 100, 10000, kFrequencyStepHint);
    Mem1 = MakeButton(page, l, "Memory 1", {16, 180, 75, 27}, kMemoryHint);
    Mem2 = MakeButton(page, l, "Memory 2", {96, 180, 75, 26}, kMemoryHint);
    Memory3 = MakeButton(page, l, "Memory 3", {176, 180, 75, 26}, kMemoryHint);
    Memory4 = MakeButton(page, l, "Memory 4", {256, 180, 75, 26}, kMemoryHint);
}

// These controls are children of the client area, not of a page, so they remain visible on both
// tabs. They are created after SignalType, which makes Qt stack them above it; created earlier,
// they would be hidden behind the pages.
void TGenerator::BuildSharedControls() {
    const Layout& l = layout_;
    QWidget* client = centralWidget();
    OnButton = MakeButton(client, l, "ON", {260, 167, 74, 26}, "ON/OFF Switch");
    OnButton->setText(Texts::On());
    OnButton->setCursor(Qt::PointingHandCursor);
    OnButton->setDefault(true);
    OnButton->OnClick = [this] { OnButtonClick(); };
    Amplitude =
        MakeEdit(client, l, "0", {20, 167, 60, 24}, "Sets the Amplitude of the generated Signal");
    // The arrows stop at 0 dB, which is full scale (amplitude 1); the lowest step, -100 dB, is an
    // amplitude of 0.00001.
    UpDown1 = MakeUpDown(client, l, Amplitude, {80, 167, 19, 24}, -100, 0, 1, 0,
                         "Change the Amplitude by 1dB");
    WaveForm = new ComboBox(client);
    // The items must keep the order of the Waveform enumeration, Sine 0, Square 1, Triangle 2,
    // because a waveform is passed on as its index in this list.
    WaveForm->addItems(
        {QStringLiteral("Sine"), QStringLiteral("Square"), QStringLiteral("Triangular")});
    // Nothing is selected until FormCreate chooses the first item; -1 names no waveform.
    WaveForm->setCurrentIndex(-1);
    l.Place(WaveForm, 138, 167, 100, 24);
    WaveForm->setToolTip(QStringLiteral("Choose the Waveform of the Signal here"));
    WaveDevice = new ComboBox(client);
    l.Place(WaveDevice, 20, 118, 218, 24);
    WaveDevice->setToolTip(
        QStringLiteral("If you have more than one sound card, select your output device here"));
    Duration = MakeEdit(client, l, "3", {241, 58, 46, 24}, "Sweep Duration");
    UpDown5 = MakeUpDown(client, l, Duration, {287, 58, 19, 24}, 1, 120, 1, 3,
                         "Change the Sweep Duration in 1 Second Steps");
    Loop = new CheckBox(QStringLiteral("Loop"), client);
    Loop->setChecked(true);
    l.Place(Loop, 242, 89, 60, 21);
    Loop->setToolTip(QStringLiteral("Switches the Sweep Loop On or Off"));
}

// Gives the input controls accessible names taken from their captions, so it needs the labels of
// both pages as well as the shared controls.
void TGenerator::NameControls() {
    // The shared controls have a caption on each page.
    NameByCaptions(fEdit, {Label3});
    NameByCaptions(fInit, {Label5});
    NameByCaptions(fFinal, {Label7});
    NameByCaptions(Amplitude, {Label2, Label13});
    NameByCaptions(Duration, {Label16, Label10});
    NameByCaptions(WaveForm, {WaveFormCaption, Label15});
    NameByCaptions(WaveDevice, {Label11, Label1});
    const std::pair<Edit*, UpDown*> spinners[] = {{fEdit, UpDown2},
                                                  {fInit, UpDown3},
                                                  {fFinal, UpDown4},
                                                  {Amplitude, UpDown1},
                                                  {Duration, UpDown5}};
    // The arrows take over the name of their edit, so this loop must follow the NameByCaptions
    // calls above.
    for (auto [edit, upDown] : spinners) {
        upDown->NameArrows(edit->accessibleName());
    }
}

void TGenerator::BuildMenu() {
    auto* shortcuts = new MenuShortcuts(this);
    // Creates an action and, if a key sequence is given, registers it with the window's
    // MenuShortcuts instead of setting it on the action. The action is returned so that it can be
    // kept in a member; those not bound in this method have no click handler yet when it ends.
    auto item = [&](QMenu* menu, const char* caption, QKeySequence sequence = {}) {
        QAction* action = menu->addAction(QString::fromLatin1(caption));
        if (!sequence.isEmpty()) {
            shortcuts->Assign(action, sequence);
        }
        return action;
    };

    File1 = menuBar()->addMenu(QStringLiteral("&File"));
    SaveWaveFile1 = item(File1, "Save Tone &As...", QKeySequence(Qt::CTRL | Qt::Key_T));
    BindMenuClick(SaveWaveFile1, [this] { SaveWaveFile1Click(); });
    File1->addSeparator();
    LoadSweepSettings1 = item(File1, "&Load Sweep Settings", QKeySequence(Qt::CTRL | Qt::Key_L));
    SaveSweepSettingsAs1 =
        item(File1, "&Save Sweep Settings As...", QKeySequence(Qt::CTRL | Qt::Key_S));
    File1->addSeparator();
    RunScript1 = item(File1, "&Run Script", QKeySequence(Qt::CTRL | Qt::Key_R));
    File1->addSeparator();
    Exit1 = item(File1, "&Exit", QKeySequence(Qt::CTRL | Qt::Key_X));
    BindMenuClick(Exit1, [this] { Exit1Click(); });

    Recall1 = menuBar()->addMenu(QStringLiteral("&Tools"));
    FreqSlider1 = item(Recall1, "Show &Frequency Slider", QKeySequence(Qt::CTRL | Qt::Key_F));
    // Qt flips the check mark itself each time the item is triggered.
    FreqSlider1->setCheckable(true);
    Recall1->addSeparator();
    Memory11 = item(Recall1, "Recall Memory 1", QKeySequence(Qt::Key_F1));
    Memory21 = item(Recall1, "Recall Memory 2", QKeySequence(Qt::Key_F2));
    Memory31 = item(Recall1, "Recall Memory 3", QKeySequence(Qt::Key_F3));
    Memory41 = item(Recall1, "Recall Memory 4", QKeySequence(Qt::Key_F4));
    Recall1->addSeparator();
    StoreMemory11 = item(Recall1, "Store Memory 1", QKeySequence(Qt::SHIFT | Qt::Key_F1));
    // Despite its name, Recall2 is the item that stores memory 2.
    Recall2 = item(Recall1, "Store Memory 2", QKeySequence(Qt::SHIFT | Qt::Key_F2));
    StoreMemory31 = item(Recall1, "Store Memory 3", QKeySequence(Qt::SHIFT | Qt::Key_F3));
    StoreMemory41 = item(Recall1, "Store Memory 4", QKeySequence(Qt::SHIFT | Qt::Key_F4));
    Recall1->addSeparator();
    OnOff1 = item(Recall1, "On/Off", QKeySequence(Qt::Key_F5));
    // F5 and the menu item run the same method as a click on the ON/OFF button, so both ways act
    // alike.
    BindMenuClick(OnOff1, [this] { OnButtonClick(); });

    About1 = menuBar()->addMenu(QStringLiteral("&Help"));
    Help1 = item(About1, "&Help me!");
    BindMenuClick(Help1, [this] { Help1Click(); });
    // About1 is the Help menu itself and About2 the item in it, yet the item's handler is
    // About1Click.
    About2 = item(About1, "&About this program...");
    BindMenuClick(About2, [this] { About1Click(); });
}

void TGenerator::BuildPopupMenus() {
    // Makes a menu with the single item Store, attaches it to the button and hands the action back
    // through the reference. The item does nothing until a handler is bound to it.
    auto popup = [this](Button* button, QAction*& store) {
        auto* menu = new QMenu(this);
        store = menu->addAction(QStringLiteral("Store"));
        button->SetPopupMenu(menu);
        return menu;
    };
    PopupMenu1 = popup(Mem1, Store);
    PopupMenu2 = popup(Mem2, Store2);
    PopupMenu3 = popup(Memory3, Store3);
    PopupMenu4 = popup(Memory4, Store4);
}

// Links each control to the next, so 16 entries give 15 calls. The controls of both pages stand in
// one chain, since Qt passes over those that are not visible when the focus moves.
void TGenerator::SetTabOrder() {
    const QWidget* order[] = {OnButton, Amplitude, WaveForm, WaveDevice, SignalType, fEdit,
                              Button1,  Button2,   fInit,    fFinal,     Mem1,       Mem2,
                              Memory3,  Memory4,   Duration, Loop};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        // The array holds const pointers, but setTabOrder takes mutable widgets.
        setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
    }
}

// Runs once Generator is set but before the other three windows exist, so nothing called from here
// may use AboutBox, FreqPopup or ScriptPopup. Any error other than the one caught below leaves the
// remaining steps undone and is shown by the caller's Dispatch.
void TGenerator::FormCreate() {
    WaveForm->setCurrentIndex(0);
    WaveDevice->clear();
    try {
        for (const std::string& name : audio::WaveOut::DeviceNames()) {
            WaveDevice->addItem(QString::fromStdString(name));
        }
    } catch (const SoundDeviceError&) {
        // No sound server: no devices. ON plays on the server's default device once one runs.
    }
    // Selects the first device, or nothing when the list is empty.
    WaveDevice->setCurrentIndex(WaveDevice->count() > 0 ? 0 : -1);
    // Slots count from 1 up to and including Memories.size(). The loop comes after the wave form
    // and device are chosen, so that the slots are filled from the window's completed starting
    // state.
    for (int slot = 1; slot <= static_cast<int>(Memories.size()); ++slot) {
        StoreMemory(slot);
    }
    if (shell::OpenSettingsKey() == shell::SettingsKeyOpening::Reset) {
        ShowMessage(QString::fromLatin1(shell::kSettingsResetMessage));
    }
    // Comes last, so that an error here finds the window already filled in and the settings key
    // opened.
    shell::RegisterFileTypes(shell::ProgramFilePath());
}

// The tone is stopped first, so that an error from the settings key cannot leave it playing.
void TGenerator::FormClose() {
    StopTone();
    shell::CreateSettingsKey();
}

void TGenerator::Exit1Click() {
    // Goes through close() rather than ending the program directly, so that the script check and
    // FormClose in closeEvent apply to the menu item as well.
    close();
}

void TGenerator::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Qt sends a show event each time the window is shown again; only the first may centre it,
    // choose the Constant Tone page and move the focus, or the user's own position and page would
    // be lost.
    if (shownBefore_) {
        return;
    }
    shownBefore_ = true;
    CentreOnScreen(this);
    SignalType->SetActivePage(0);
    OnButton->setFocus(Qt::OtherFocusReason);
}

void TGenerator::closeEvent(QCloseEvent* event) {
    // While a script runs the window is greyed out and takes no input; a close request from its
    // frame is refused too, as while the about box holds it. The run ends with Cancel in its
    // progress window, which comes to the front (or the pause box the run waits on).
    if (scriptRunning_) {
        // A close event left accepted would close the window; ignoring it keeps the window and the
        // running script alive.
        event->ignore();
        QWidget* holder = QApplication::activeModalWidget();
        // A modal box, such as the script's pause box, takes precedence because it holds the
        // input; without one the progress window is brought forward.
        if (holder == nullptr) {
            holder = ScriptPopup;
        }
        holder->raise();
        holder->activateWindow();
        return;
    }
    // Dispatch keeps an error in FormClose from leaving this handler, so the event is still
    // accepted and the program still ends. The tone has to be stopped here, while the window and
    // its members are still whole.
    Dispatch([this] { FormClose(); });
    event->accept();
    // The main window's close ends the program once every running handler has returned.
    QCoreApplication::exit(0);
}

} // namespace kelvaro::ui
