#include "app/CommandLineStep.h"

#include "app/CommandLine.h"
#include "ui/Application.h"
#include "ui/Unit1.h"
#include "ui/toolkit/MessageBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>

namespace kelvaro::app {
namespace {

// Taken by the message loop as soon as it runs. The quit request ends the loop without closing
// any window, so the main window's close handler does not run on these paths; an exit called
// now, before the loop exists, would be forgotten when it starts.
void PostQuitRequest() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

} // namespace

void HandleCommandLine(const std::vector<std::string>& arguments) {
    if (arguments.size() > 1) {
        ui::ShowMessage(QStringLiteral("Parameter error"));
        PostQuitRequest();
        return;
    }
    if (arguments.empty()) {
        return;
    }
    const std::string& path = arguments.front();
    const QString name = QFile::decodeName(QByteArray::fromStdString(path));
    if (IsScriptFile(path)) {
        ui::Generator->ExecuteScript(name);
        PostQuitRequest();
    }
    if (IsPresetFile(path)) {
        ui::Generator->LoadPresetFile(name);
    }
}

} // namespace kelvaro::app
