// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <memory>

namespace kelvaro::ui {

class TGenerator;
class TAboutBox;
class TFreqPopup;
class TScriptPopup;

// The four windows, valid from their creation at start-up to the end of the program.
extern TGenerator* Generator;
extern TAboutBox* AboutBox;
extern TFreqPopup* FreqPopup;
extern TScriptPopup* ScriptPopup;

// The application object: the title, the windows it owns, the message loop. Needs a QApplication.
class Application {
public:
    // Sets the application title "Kelvaro" and the windows' font as every window's.
    Application();
    // Destroys the four windows.
    ~Application();

    // Creates the four windows, hidden, in the order Generator, AboutBox, FreqPopup,
    // ScriptPopup, each stored in its global as soon as it exists. Generator's FormCreate runs
    // before the next window is made; an error in it is shown and start-up goes on.
    void CreateForms();

    // Shows the main window and dispatches messages until a quit request; returns its code.
    int Run();

    // Processes every pending message, then returns. The waits of the program call it, so event
    // handlers run nested inside the handler that waits; a quit request taken here is kept and
    // ends the message loop once every handler has returned.
    static void ProcessMessages();
    // Processes messages as they come for the given time, then returns: a wait's turn. Whatever
    // arrives meanwhile (a key, a paint, a screen reader's query from its D-Bus thread) is
    // answered at once, not after a sleep, so that a reader walking the windows' controls, one
    // query after another, is not held back by a tone that plays for minutes.
    static void ProcessMessagesFor(std::chrono::milliseconds time);

private:
    std::unique_ptr<TGenerator> generator_;
    std::unique_ptr<TAboutBox> aboutBox_;
    std::unique_ptr<TFreqPopup> freqPopup_;
    std::unique_ptr<TScriptPopup> scriptPopup_;
};

} // namespace kelvaro::ui
