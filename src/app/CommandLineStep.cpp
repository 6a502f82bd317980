// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLineStep.h"

#include "app/CommandLine.h"
#include "ui/Application.h"
#include "ui/Unit1.h"
#include "ui/toolkit/MessageBox.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <cstdio>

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
        std::fputs(kParameterErrorLine, stderr);
        ui::ShowMessage(QStringLiteral("Parameter error"));
        PostQuitRequest();
        return;
    }
    if (arguments.empty()) {
        return;
    }
    // The name's bytes go to the file functions as they came, whatever their encoding.
    const std::string& path = arguments.front();
    if (IsScriptFile(path)) {
        ui::Generator->ExecuteScript(path);
        PostQuitRequest();
    }
    if (IsPresetFile(path)) {
        ui::Generator->LoadPresetFile(path);
    }
}

} // namespace kelvaro::app
