#include "Application.h"

#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "toolkit/Dispatch.h"
#include "toolkit/Layout.h"
#include "toolkit/MessageBox.h"

#include <QApplication>

namespace kelvaro::ui {

TGenerator* Generator = nullptr;
TAboutBox* AboutBox = nullptr;
TFreqPopup* FreqPopup = nullptr;
TScriptPopup* ScriptPopup = nullptr;

Application::Application() {
    SetApplicationTitle(QStringLiteral("Kelvaro"));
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
    aboutBox_ = std::make_unique<TAboutBox>();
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

} // namespace kelvaro::ui
