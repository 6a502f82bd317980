// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Application.h"

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"
#include "ui/toolkit/Accessibility.h"
#include "ui/toolkit/Dispatch.h"
#include "ui/toolkit/Layout.h"
#include "ui/toolkit/MessageBox.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace kelvaro::ui {

TGenerator* Generator = nullptr;
TAboutBox* AboutBox = nullptr;
TFreqPopup* FreqPopup = nullptr;
TScriptPopup* ScriptPopup = nullptr;

Application::Application() {
    SetApplicationTitle(QStringLiteral("Kelvaro"));
    InstallAccessibleInterfaces();
    // Menus, lists, hints, message boxes and file dialogs in the windows' own face.
    QApplication::setFont(Layout().Font(Layout::kWindowFontPixels));
}

Application::~Application() {
    // The windows go in the reverse order of their creation; the globals die with them.
    scriptPopup_.reset();
    ScriptPopup = nullptr;
    freqPopup_.reset();
    FreqPopup = nullptr;
    aboutBox_.reset();
    AboutBox = nullptr;
    generator_.reset();
    Generator = nullptr;
}

void Application::CreateForms() {
    generator_ = std::make_unique<TGenerator>();
    Generator = generator_.get();
    Dispatch([] { Generator->FormCreate(); });
    aboutBox_ = std::make_unique<TAboutBox>(Generator);
    AboutBox = aboutBox_.get();
    freqPopup_ = std::make_unique<TFreqPopup>();
    FreqPopup = freqPopup_.get();
    scriptPopup_ = std::make_unique<TScriptPopup>();
    ScriptPopup = scriptPopup_.get();
}

int Application::Run() {
    Generator->show();
    return QApplication::exec();
}

void Application::ProcessMessages() {
    QueuedEvents queued;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Application::ProcessMessagesFor(std::chrono::milliseconds time) {
    QueuedEvents queued;
    const QDeadlineTimer deadline(time, Qt::PreciseTimer);
    // Wakes the waiting below at the end of the time when nothing else comes; started again if it
    // fired early or a nested wait took its event. Not an event loop of its own: that would end
    // at once after a quit request, which a wait must outlive.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    do {
        if (!wake.isActive()) {
            wake.start(
                std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()));
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    } while (!deadline.hasExpired());
}

} // namespace kelvaro::ui
